#!/bin/bash
# Save-state slot keys in a running game, under the X server xvfb-run started:
#   state_slot_test.sh ZUB ROM [PICTURES]
# The game is paused, Shift+F1 saves slot 1, the game runs on and Down changes its picture;
# paused again, F1 loads slot 1 and the picture is the one saved; the game then runs on.
# The pictures are kept in PICTURES when given.
set -u
zub=$(realpath "$1") rom=$(realpath "$2") keep=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"
game=$(basename "${rom%.*}")

fail() {
  echo "$1"
  [ -n "$keep" ] && mkdir -p "$keep" && cp ./*.png "$keep"/ 2>/dev/null
  kill -9 $pid 2>/dev/null
  exit 1
}
# The game area of the 2x window below the menu bar, without the message line at its foot.
shot() { import -window root -crop 480x290+0+$menu "$1.png"; }
differs() { local d; d=$(compare -metric AE "$1.png" "$2.png" null: 2>&1); [ "${d%% *}" != 0 ]; }
key() { xdotool key "$1"; sleep 1; }

./zub "$rom" -videoScale 2 &
pid=$!
sleep 8
# Keys go to the window with the input focus; without a window manager it is given here.
wid=
for try in $(seq 20); do
  wid=$(xdotool search --onlyvisible --name "^Zub" 2>/dev/null | tail -1)
  [ -n "$wid" ] && break
  sleep 1
done
[ -n "$wid" ] || fail "no window"
# The window takes the game's 2x size once the game is open.
HEIGHT=0
for try in $(seq 20); do
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$HEIGHT" -ge 320 ] && break
  sleep 1
done
menu=$((HEIGHT - 320))
[ $menu -ge 0 ] || fail "window height $HEIGHT"
xdotool windowfocus --sync "$wid"
for try in $(seq 20); do
  shot title
  [ "$(identify -format %k title.png)" -ge 4 ] && break
  sleep 1
done

key Pause
shot saved
key shift+F1
[ -f "save/${game}1.sgm" ] || fail "Shift+F1 wrote no save/${game}1.sgm"

key Pause
moved=no
for try in $(seq 5); do
  xdotool keydown Down; sleep 0.5; xdotool keyup Down; sleep 1
  shot moved
  differs saved moved && { moved=yes; break; }
done
[ $moved = yes ] || fail "the game did not run on after the save"

key Pause
key F1
shot loaded
differs loaded saved && fail "F1 did not bring back the saved picture"
differs loaded moved || fail "the loaded picture is the later one"
import -window root -crop 480x$((320 + menu))+0+0 loaded_whole.png

key Pause
running=no
for try in $(seq 5); do
  xdotool keydown Down; sleep 0.5; xdotool keyup Down; sleep 1
  shot after
  differs after loaded && { running=yes; break; }
done
[ $running = yes ] || fail "the game did not run on after the load"
[ -n "$keep" ] && mkdir -p "$keep" && cp ./*.png "$keep"/

kill -TERM $pid
timeout 20 tail --pid=$pid -f /dev/null || fail "SIGTERM did not end the program"
wait $pid
status=$?
[ $status -eq 0 ] || { echo "exit status $status after SIGTERM"; exit 1; }
echo "slot 1 saved with Shift+F1 and loaded with F1: ok"
