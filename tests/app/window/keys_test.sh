#!/bin/bash
# The stored key bindings in a running window, under the X server xvfb-run started:
#   keys_test.sh ZUB ROM
# zub.ini holds a "keyboard" block that binds File > Exit to F9 alone. The block replaces
# the built-in keys, so Ctrl+X no longer ends the program and F9 does; the block is left as
# it was at exit. Then a block binding Exit to Ctrl pressed alone: Ctrl ends the program.
set -u
zub=$(realpath "$1") rom=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"

# Group: 1 << 16 | 40002; binding: kind 2 << 24 | virtual-key flag 1 << 16 | F9 (0x78);
# then the byte sum.
block=429C0100780001025A
printf '[preferences]\nkeyboardCount=8\nkeyboard=%s\n' "$block" > zub.ini

fail() {
  echo "$1"
  kill -9 $pid 2>/dev/null
  exit 1
}

./zub "$rom" -videoScale 2 &
pid=$!
wid=
for try in $(seq 30); do
  wid=$(xdotool search --onlyvisible --name "^Zub" 2>/dev/null | tail -1)
  [ -n "$wid" ] && break
  sleep 1
done
[ -n "$wid" ] || fail "no window"
sleep 3
# Keys go to the window with the input focus; without a window manager it is given here.
xdotool windowfocus "$wid"; sleep 0.5
xdotool key ctrl+x; sleep 2
kill -0 $pid 2>/dev/null || fail "Ctrl+X still ends the program: the stored block was not used"
xdotool windowfocus "$wid"; sleep 0.5
xdotool key F9
for try in $(seq 20); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.5
done
kill -0 $pid 2>/dev/null && fail "F9 from the stored block did not end the program"
wait $pid
status=$?
[ $status -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -q "^keyboard=$block\$" zub.ini || { echo "the stored block changed"; exit 1; }
echo "a stored binding runs its command and replaces the built-in key: ok"

# Group: 1 << 16 | 40002; binding: kind 2, the virtual-key and Ctrl flags (0x09), key 0.
printf '[preferences]\nkeyboardCount=8\nkeyboard=429C010000000902EA\n' > zub.ini
./zub "$rom" -videoScale 2 &
pid=$!
wid=
for try in $(seq 30); do
  wid=$(xdotool search --onlyvisible --name "^Zub" 2>/dev/null | tail -1)
  [ -n "$wid" ] && break
  sleep 1
done
[ -n "$wid" ] || fail "no window"
sleep 3
xdotool windowfocus "$wid"; sleep 0.5
xdotool key Control_L
for try in $(seq 20); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.5
done
kill -0 $pid 2>/dev/null && fail "Ctrl alone did not run the command bound to it"
wait $pid
echo "a binding on Ctrl alone runs its command: ok"
