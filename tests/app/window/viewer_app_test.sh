#!/bin/bash
# The viewers in the running program, under the X server xvfb-run started; ROM is the
# frame-counter program:
#   viewer_app_test.sh placement ZUB ROM  the Tile Viewer, opened from Tools > Debug with the
#                          mouse, moved, enlarged and closed: section "Viewer" of zub.ini
#                          holds the window's place, and after a restart the viewer opens
#                          there at that size
#   viewer_app_test.sh speed ZUB ROM      the Tile, Map and OAM viewers on automatic update
#                          leave the game its full frame rate (frames counted over 4 s)
# ZUB_WINDOW_SHOTS=folder keeps screenshots.
set -u
here=$(cd "$(dirname "$0")" && pwd)
mode=$1 zub=$(realpath "$2") rom=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"
pid=
# To stderr: also from inside $(...).
fail() {
  echo "$1" >&2
  [ -n "$pid" ] && kill -9 $pid 2>/dev/null
  exit 1
}

start() {
  ./zub "$rom" -videoScale 2 &
  pid=$!
  local wid=
  for try in $(seq 60); do
    wid=$(xdotool search --onlyvisible --pid $pid --name "^Zub" 2>/dev/null | tail -1)
    [ -n "$wid" ] && break
    sleep 0.5
  done
  [ -n "$wid" ] || fail "no window"
  win=$wid
  sleep 2
}
# The game runs while its own window is the active one ("pauseWhenInactive").
focus() { xdotool windowfocus --sync "$win"; sleep 0.3; }

stop() {
  kill -TERM $pid
  for try in $(seq 40); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.25
  done
  kill -0 $pid 2>/dev/null && fail "a stop signal did not end the program"
  pid=
}

# Tools > Debug > the item at height $1 with the mouse, a window titled $2; prints its id.
# A loaded host can open a menu later than the pointer moves on: then the menus are closed
# and the walk tried again.
open_viewer() {
  local viewer= attempt
  for attempt in 1 2 3; do
    xdotool mousemove 190 12 click 1; sleep 0.8
    xdotool mousemove 200 37; sleep 0.8
    xdotool mousemove 450 37; sleep 0.3; xdotool mousemove 500 "$1"; sleep 0.5
    xdotool click 1
    for try in $(seq 20); do
      viewer=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -1)
      [ -n "$viewer" ] && break
      sleep 0.5
    done
    [ -n "$viewer" ] && break
    xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 0.5
  done
  [ -n "$viewer" ] || fail "no $2"
  echo "$viewer"
}
open_tile_viewer() { open_viewer 212 "Tile Viewer"; }

# "X Y W H" of the window.
geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '
    $1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 }
    END { print x, y, w, h }'
}

. "$here/screen_reading.sh"

case $mode in
placement)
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
  shot placement_before
  # Close, which follows the window's lower edge (the layout in this server's theme).
  xdotool mousemove $((x + 222)) $((y + h - 20)) click 1
  for try in $(seq 20); do
    xdotool search --onlyvisible --name "^Tile Viewer\$" > /dev/null 2>&1 || break
    sleep 0.25
  done
  xdotool search --onlyvisible --name "^Tile Viewer\$" > /dev/null 2>&1 && fail "Close left the viewer open"
  grep -q '^TileView=' zub.ini || fail "closing stored no TileView placement"
  stop

  start
  viewer=$(open_tile_viewer) || exit 1
  sleep 0.5
  read -r x y w h < <(geometry "$viewer")
  shot placement_after
  stop
  echo "after the restart at $x,$y size ${w}x$h"
  [ "$x $y $w $h" = "310 140 $want_w $want_h" ] ||
    fail "the viewer came back at $x,$y ${w}x$h, not 310,140 ${want_w}x$want_h"
  ;;
speed)
  start
  for try in $(seq 30); do [ "$(counter c.png)" -ge 0 ] && break; sleep 1; done
  sleep 1
  focus
  full=$(frames_in 4)
  # Each viewer's "Automatic update" box, from the window's corner (the windows' own
  # layout in this server's theme), clicked with the viewer moved clear of the game.
  for viewer in "212:Tile Viewer:281:169" "112:Map view:281:124" "162:Oam Viewer:14:267"; do
    IFS=: read -r y title bx by <<< "$viewer"
    id=$(open_viewer "$y" "$title") || exit 1
    xdotool windowmove "$id" 500 40; sleep 0.5
    read -r x0 y0 w0 h0 < <(geometry "$id")
    xdotool mousemove $((x0 + bx)) $((y0 + by)) click 1; sleep 0.5
    # A checked box is drawn in the theme's blue; an unchecked one in greys.
    rgb=$(import -window root -crop 1x1+$((x0 + bx))+$((y0 + by)) -depth 8 txt:- | pixels |
      awk '{ print $3, $4, $5 }')
    read -r r g b <<< "$rgb"
    [ "$b" -gt $((r + 40)) ] || fail "\"$title\": Automatic update not checked ($rgb)"
  done
  kill -0 $pid 2>/dev/null || fail "the program ended"
  focus
  shot speed_viewers
  followed=$(frames_in 4)
  stop
  echo "frames in 4 s: $full alone, $followed with three viewers on automatic update"
  [ "$full" -gt 200 ] || fail "the game did not run at full speed alone"
  [ $((followed * 100 / full)) -ge 90 ] || fail "the viewers slowed the game down"
  ;;
esac
echo "$mode: ok"
