#!/bin/bash
# The window's main loop keeps the same work per frame however long a session runs: presenting
# a frame attaches nothing to the toolkit's main loop. Each of the four render methods runs the
# program for a while; then, over five seconds (some 300 frames), a debugger counts the main-loop
# sources attached. A present that leaves a timer behind each frame attaches hundreds; the
# toolkit's own few (a caret, a tooltip) stay far below the bound.
#   main_loop_test.sh ZUB ROM
set -u
zub=$1 rom=$2
work=$(mktemp -d)
trap 'kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"
cat >count.gdb <<'GDB'
set pagination off
set confirm off
break g_source_attach
commands 1
silent
printf "attached\n"
continue
end
continue
GDB
status=0
for method in 0 1 2 3; do
    printf '[preferences]\nrenderMethod=%s\n' "$method" >zub.ini
    ./zub "$rom" -videoScale 2 &
    pid=$!
    sleep 8
    kill -0 $pid 2>/dev/null || { echo "method $method: the program ended"; exit 1; }
    attached=$(timeout -s INT 5 gdb -p $pid -batch -x count.gdb 2>/dev/null | grep -c '^attached')
    kill -CONT $pid 2>/dev/null
    echo "render method $method: $attached main-loop sources attached in 5 s"
    [ "$attached" -lt 30 ] || status=1
    kill -TERM $pid
    timeout 20 tail --pid=$pid -f /dev/null || { kill -9 $pid; echo "SIGTERM did not end it"; exit 1; }
done
exit $status
