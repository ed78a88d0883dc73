#!/bin/bash
# The window with a script, the keys and dropped movies, over the joypad program
# (joypad_box.gba: pixel 0 of the top row shows the frame count, pixel 1 the keys held,
# pixel 2 the x of a box that Right and Left move). The program is copied into a fresh
# folder, so its "zub.ini" lands there.
#   lua_keys_test.sh moviedrop ZUB ROM OTHER HEADLESS TOOL
#                         a movie of ROM (recorded by HEADLESS, Right held) dropped (by TOOL)
#                         on the game OTHER asks "ROM Mismatch", and Escape (Abort) leaves
#                         OTHER running without a movie; dropped on ROM it plays at once
#                         and moves the box
#   lua_keys_test.sh cursor ZUB ROM PROBE
#                         in full screen the cursor (PROBE counts its pixels) hides once
#                         the game ran two seconds without a mouse move and comes back
#                         with the next move; in a window it stays
# ZUB_WINDOW_SHOTS=folder keeps the screenshots the tests take.
set -u
mode=$1 zub=$2 rom=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"

fail() {
  echo "$1"
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp ./*.png "$ZUB_WINDOW_SHOTS"/ 2>/dev/null
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null
  exit 1
}
# Starts the program with the arguments; sets $pid and $window (its main window).
start() {
  ./zub "$@" 2> stderr.txt &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub - v' | head -1)
  [ -n "$window" ] || fail "no window"
  eval "$(xdotool getwindowgeometry --shell "$window")"
}
# Ends the program with a stop signal; it must end by itself.
finish() {
  kill -TERM "$pid"
  timeout 20 tail --pid="$pid" -f /dev/null || fail "SIGTERM did not end the program"
  pid=
}
# "x,y: (r,g,b) ..." lines of a txt: picture as "x y r g b".
pixels() { sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3 \4 \5/p'; }
# The value pixel $2 of the joypad program's top row shows (at 2x), from a new shot $1 of the
# window; -1 when no game picture is there. The top row is the first blue one of column 20.
game_value() {
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" "$1"
  local y rgb
  y=$(convert "$1" -crop 1x"$HEIGHT"+20+0 -depth 8 txt: | pixels |
    awk '$3 < 40 && $4 < 40 && $5 > 200 { print $2; exit }')
  [ -n "$y" ] || { echo -1; return; }
  rgb=$(convert "$1" -crop 1x1+$(($2 * 2))+"$y" -depth 8 txt: | pixels | awk '{ print $3, $4, $5 }')
  set -- $rgb
  echo $(( ($1 >> 3) | ($2 >> 3) << 5 | ($3 >> 3) << 10 ))
}
# Waits up to $2 half-seconds for a visible window named $1; sets $found.
wait_window() {
  found=""
  for try in $(seq "$2"); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$found" ] && return 0
    sleep 0.5
  done
  return 1
}
drop_on_window() {
  "$tool" drop $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$1" > /dev/null || fail "the drop failed"
}

case $mode in
moviedrop)
  other=$4 headless=$5 tool=$6
  "$headless" "$rom" --record run.zuf --frames 240 --hold 1-239:0x10 --quiet > /dev/null ||
    fail "no movie recorded"
  # On another game: the question, and Abort keeps that game without a movie.
  start "$other" -videoScale 2
  sleep 2
  title=$(xdotool getwindowname "$window")
  drop_on_window "$work/run.zuf"
  wait_window '^ROM Mismatch$' 20 || fail "no ROM Mismatch question for another game"
  question=$found
  sleep 0.5
  import -window root mismatch.png
  xdotool windowfocus --sync "$question"; xdotool key Escape
  for try in $(seq 20); do
    xdotool search --onlyvisible --name '^ROM Mismatch$' > /dev/null 2>&1 || break
    sleep 0.5
  done
  xdotool search --onlyvisible --name '^ROM Mismatch$' > /dev/null 2>&1 && fail "Escape left the question open"
  [ "$(xdotool getwindowname "$window")" = "$title" ] || fail "Abort changed the game"
  [ ! -e "$(dirname "$other")/run.zuf" ] || fail "a movie file appeared beside the game"
  finish
  # On its own game: no question, and the movie's Right moves the box.
  start "$rom" -videoScale 2
  sleep 2
  before=$(game_value before.png 2)
  drop_on_window "$work/run.zuf"
  x=-1
  for try in $(seq 30); do
    sleep 0.5
    x=$(game_value played.png 2)
    [ "$x" -ge 200 ] && break
  done
  xdotool search --onlyvisible --name '^ROM Mismatch$' > /dev/null 2>&1 && fail "the movie's own game was questioned"
  echo "box x before the drop $before, with the movie $x"
  [ "$before" -eq 0 ] && [ "$x" -ge 200 ] || fail "the dropped movie did not play"
  finish
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp mismatch.png played.png "$ZUB_WINDOW_SHOTS"/
  echo "dropped movie: ok"
  ;;
cursor)
  probe=$4
  # Full screen (mode 4) from the start, and then a 2x window.
  for video in 4 1; do
    printf '[preferences]\nvideo=%s\n' "$video" > zub.ini
    start "$rom"
    sleep 2
    xdotool mousemove 300 300; sleep 0.2; xdotool mousemove 310 305; sleep 0.5
    moved=$("$probe")
    hidden=$moved
    for try in $(seq 10); do
      sleep 0.5
      hidden=$("$probe")
      [ "$hidden" -eq 0 ] && break
    done
    xdotool mousemove 320 310; sleep 0.5
    back=$("$probe")
    echo "video $video: cursor pixels after a move $moved, 5 s later $hidden, after the next move $back"
    finish
    [ "$moved" -gt 0 ] && [ "$back" -gt 0 ] || fail "the cursor did not show after a move"
    if [ "$video" = 4 ]; then
      [ "$hidden" -eq 0 ] || fail "the cursor stayed in full screen"
    else
      [ "$hidden" -gt 0 ] || fail "the cursor hid in a window"
    fi
  done
  echo "cursor hiding: ok"
  ;;
*)
  echo "unknown mode $mode"
  exit 2
  ;;
esac
