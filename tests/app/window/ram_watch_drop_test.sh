#!/bin/bash
# A watch list dropped on the window of a running game opens the RAM Watch window with it;
# when a stop signal ends the program, the list's file is the first recent watch file.
#   ram_watch_drop_test.sh ZUB ROM TOOL   (TOOL: the X client that drops files)
set -u
zub=$1 rom=$2 tool=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"
printf '\n1\n00000\t03000010\tw\tu\t0\tcounter\n' > list.wch

./zub "$rom" &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub - v' | head -1)
[ -n "$window" ] || { echo "no window"; kill -9 $pid; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
sleep 2
"$tool" drop $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$work/list.wch" || { kill -9 $pid; exit 1; }
watch=$(timeout 20 xdotool search --sync --onlyvisible --name '^ RAM Watch' | head -1)
[ -n "$watch" ] || { echo "no RAM Watch window after the drop"; kill -9 $pid; exit 1; }
echo "RAM Watch window: $(xdotool getwindowname "$watch")"
sleep 1
kill -TERM $pid
timeout 20 tail --pid=$pid -f /dev/null || { echo "SIGTERM did not end the program"; kill -9 $pid; exit 1; }
recent=$(sed -n 's/^recentWatch1=//p' zub.ini | tr -d '\r')
echo "recentWatch1=$recent"
[ "$recent" = "$work/list.wch" ] || { echo "the dropped list is not the recent one"; exit 1; }
