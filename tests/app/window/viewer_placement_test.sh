#!/bin/bash
# A viewer's place comes back after a restart, under the X server xvfb-run started:
#   viewer_placement_test.sh ZUB ROM
# Opens the Tile Viewer from Tools > Debug with the mouse, moves and enlarges it, ends the
# program with a stop signal; section "Viewer" of zub.ini then holds the window's place,
# and the next start opens the viewer there at that size.
set -u
zub=$(realpath "$1") rom=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"
pid=
fail() {
  echo "$1"
  [ -n "$pid" ] && kill -9 $pid 2>/dev/null
  exit 1
}

start() {
  ./zub "$rom" &
  pid=$!
  local wid=
  for try in $(seq 60); do
    wid=$(xdotool search --onlyvisible --pid $pid --name "^Zub" 2>/dev/null | tail -1)
    [ -n "$wid" ] && break
    sleep 0.5
  done
  [ -n "$wid" ] || fail "no window"
  sleep 2
}

stop() {
  kill -TERM $pid
  for try in $(seq 40); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.25
  done
  kill -0 $pid 2>/dev/null && fail "a stop signal did not end the program"
  pid=
}

# Tools > Debug > Tile Viewer with the mouse; prints the window's id.
open_tile_viewer() {
  local viewer=
  xdotool mousemove 190 12 click 1; sleep 0.8
  xdotool mousemove 200 37; sleep 0.8
  xdotool mousemove 450 37; sleep 0.3; xdotool mousemove 500 212; sleep 0.5
  xdotool click 1
  for try in $(seq 20); do
    viewer=$(xdotool search --onlyvisible --name "^Tile Viewer\$" 2>/dev/null | head -1)
    [ -n "$viewer" ] && break
    sleep 0.5
  done
  [ -n "$viewer" ] || fail "no Tile Viewer"
  echo "$viewer"
}

# "X Y W H" of the window.
geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '
    $1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 }
    END { print x, y, w, h }'
}

start
viewer=$(open_tile_viewer) || exit 1
read -r x0 y0 w0 h0 < <(geometry "$viewer")
echo "opened at $x0,$y0 size ${w0}x$h0"
want_w=$((w0 + 120)) want_h=$((h0 + 90))
xdotool windowmove "$viewer" 310 140 windowsize "$viewer" $want_w $want_h
for try in $(seq 20); do
  read -r x y w h < <(geometry "$viewer")
  [ "$w" = $want_w ] && [ "$h" = $want_h ] && [ "$x" = 310 ] && break
  sleep 0.25
done
[ "$w" = $want_w ] && [ "$h" = $want_h ] || fail "the viewer did not take ${want_w}x$want_h: ${w}x$h"
[ -n "${ZUB_WINDOW_SHOTS:-}" ] && import -window root "$ZUB_WINDOW_SHOTS/placement_before.png"
stop
grep -q '^TileView=' zub.ini || { sed -n '/\[Viewer\]/,/^\[/p' zub.ini; fail "no TileView placement stored"; }

start
viewer=$(open_tile_viewer) || exit 1
sleep 0.5
read -r x y w h < <(geometry "$viewer")
[ -n "${ZUB_WINDOW_SHOTS:-}" ] && import -window root "$ZUB_WINDOW_SHOTS/placement_after.png"
stop
echo "after the restart at $x,$y size ${w}x$h"
[ "$x $y $w $h" = "310 140 $want_w $want_h" ] ||
  fail "the viewer came back at $x,$y ${w}x$h, not 310,140 ${want_w}x$want_h"
echo "placement: ok"
