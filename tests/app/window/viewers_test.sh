#!/bin/bash
# The Tools > Debug viewers in a running window, under the X server xvfb-run started:
#   viewers_test.sh ZUB ROM "TITLE" ...
# Opens the palette, map, tile and OAM viewers from the menu with the mouse, one after the
# other, each window moved aside so the menu stays reachable; each must come up under its
# title (TITLE in that order, the loaded machine's kind), the palette viewer showing the
# game's colours. The game goes on running with all four open, and a stop signal ends the
# program.
set -u
zub=$(realpath "$1") rom=$(realpath "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"

fail() {
  echo "$1"
  kill -9 $pid 2>/dev/null
  exit 1
}

./zub "$rom" &
pid=$!
wid=
for try in $(seq 30); do
  wid=$(xdotool search --onlyvisible --name "^Zub" 2>/dev/null | tail -1)
  [ -n "$wid" ] && break
  sleep 1
done
[ -n "$wid" ] || fail "no window"
sleep 3

# Tools > Debug > the item at height $1, with the mouse.
open_viewer() {
  xdotool mousemove 190 12 click 1; sleep 0.8
  xdotool mousemove 200 37; sleep 0.8
  xdotool mousemove 450 37; sleep 0.3; xdotool mousemove 500 "$1"; sleep 0.5
  xdotool click 1
}

# Palette, Map, Tile and OAM Viewer in the Debug submenu.
left=300
for item in "187:$1" "112:$2" "212:$3" "162:$4"; do
  y=${item%%:*} title=${item#*:}
  open_viewer "$y"
  viewer=
  for try in $(seq 20); do
    viewer=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$viewer" ] && break
    sleep 0.5
  done
  [ -n "$viewer" ] || fail "no \"$title\" window"
  kill -0 $pid 2>/dev/null || fail "the program ended opening \"$title\""
  # Without a window manager the window stays where it was put, over the menu.
  xdotool windowmove "$viewer" $left 0; sleep 0.5
  if [ "$title" = "$1" ]; then
    import -window "$viewer" palette.png
    colours=$(identify -format %k palette.png)
    [ "$colours" -gt 4 ] || fail "the palette viewer shows $colours colours"
  fi
  left=$((left + 40))
done
sleep 2
kill -0 $pid 2>/dev/null || fail "the program ended with the viewers open"
kill -TERM $pid
for try in $(seq 20); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.5
done
kill -0 $pid 2>/dev/null && fail "a stop signal did not end the program"
echo "viewers: ok"
