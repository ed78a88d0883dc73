#!/bin/bash
# Runs the zub program in a window under the X server xvfb-run started. The program is
# copied into a fresh folder, so its "zub.ini" and game folders land there.
#   window_test.sh quit ZUB ROM      -quitAfter 120 exits 0 and leaves the settings file
#   window_test.sh picture ZUB ROM   a 2x window shows the game, and Down changes it
#   window_test.sh battery ZUB ROM   the SRAM the game wrote is in its battery file after
#                                    the program was stopped by a signal
#   window_test.sh rominfo ZUB ROM   File > Rom Information, Help > About and Help > Bug Report
#                                    open over the running game and close; the frame counter's
#                                    key shows and hides it
#                                    (ZUB_WINDOW_SHOTS=folder keeps its screenshots)
#   window_test.sh movie ZUB ROM HEADLESS
#                                    a movie recorded through the Record Movie dialog with
#                                    held keys plays back read-only through the Play Movie
#                                    dialog to the picture zub-headless --play shows
set -u
mode=$1 zub=$2 rom=$3 headless=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"

case $mode in
quit)
  timeout 60 ./zub "$rom" -quitAfter 120
  status=$?
  [ $status -eq 0 ] || { echo "exit status $status"; exit 1; }
  grep -q '^\[preferences\]' zub.ini || { echo "no settings written"; exit 1; }
  grep -q '^recent0=.*'"$(basename "$rom")" zub.ini || { echo "recent list not stored"; exit 1; }
  # A second run reads them back and still quits cleanly.
  timeout 60 ./zub "$rom" -quitAfter 30 || { echo "second run failed"; exit 1; }
  echo "quit after 120 frames: ok"
  ;;
picture)
  ./zub "$rom" -videoScale 2 &
  pid=$!
  # Under load the game runs slower than real time: wait for its menu, then for the keys.
  sleep 8
  colours=0
  for try in $(seq 20); do
    import -window root -crop 480x320+0+0 before.png
    colours=$(identify -format %k before.png)
    [ "$colours" -ge 4 ] && break
    sleep 1
  done
  echo "colours in the window: $colours"
  [ "$colours" -ge 4 ] || { echo "the window shows no game picture"; kill -9 $pid; exit 1; }
  diff=0
  for try in $(seq 5); do
    xdotool keydown Down; sleep 0.5; xdotool keyup Down; sleep 1
    import -window root -crop 480x320+0+0 after.png
    diff=$(compare -metric AE before.png after.png null: 2>&1)
    [ "${diff%% *}" != 0 ] && break
  done
  echo "pixels changed by the keys: $diff"
  [ "${diff%% *}" != 0 ] || { echo "the keys did not change the picture"; kill -9 $pid; exit 1; }
  # A stop signal ends the program as its window's close does.
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || { echo "SIGTERM did not end the program"; kill -9 $pid; exit 1; }
  wait $pid
  status=$?
  [ $status -eq 0 ] || { echo "exit status $status after SIGTERM"; exit 1; }
  grep -q '^\[preferences\]' zub.ini || { echo "no settings written after SIGTERM"; exit 1; }
  ;;
rominfo)
  ./zub "$rom" -videoScale 2 &
  pid=$!
  fail() { echo "$1"; kill -9 $pid; exit 1; }
  sleep 6
  for try in $(seq 20); do
    import -window root -crop 480x345+0+0 game.png
    [ "$(identify -format %k game.png)" -ge 4 ] && break
    sleep 1
  done
  # Keys go to the focused window; there is no window manager to give it the focus.
  win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
  [ -n "$win" ] || fail "no window"
  dialog=
  for try in $(seq 5); do
    xdotool windowfocus --sync "$win"; sleep 0.3
    xdotool key alt+f; sleep 0.8; xdotool key i; sleep 1.5
    dialog=$(xdotool search --onlyvisible --name '^Rom information$' | head -1)
    [ -n "$dialog" ] && break
    xdotool key Escape; sleep 0.5
  done
  [ -n "$dialog" ] || fail "File > Rom Information opened no dialog"
  import -window root rominfo.png
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  echo "ROM information dialog: ${WIDTH}x${HEIGHT}"
  [ "$WIDTH" -ge 150 ] && [ "$HEIGHT" -ge 150 ] || fail "the dialog is too small for its fields"
  xdotool windowfocus --sync "$dialog"; xdotool key Escape; sleep 1
  [ -z "$(xdotool search --onlyvisible --name '^Rom information$')" ] || fail "the dialog did not close"
  # Help > About and Help > Bug Report open and close the same way.
  for item in "a:About Zub" "b:Bug Report"; do
    key=${item%%:*} title=${item#*:} dialog=
    for try in $(seq 5); do
      xdotool windowfocus --sync "$win"; sleep 0.3
      xdotool key alt+h; sleep 0.8; xdotool key "$key"; sleep 1.5
      dialog=$(xdotool search --onlyvisible --name "^$title\$" | head -1)
      [ -n "$dialog" ] && break
      xdotool key Escape; sleep 0.5
    done
    [ -n "$dialog" ] || fail "Help did not open $title"
    xdotool windowfocus --sync "$dialog"; xdotool key Escape; sleep 1
    [ -z "$(xdotool search --onlyvisible --name "^$title\$")" ] || fail "$title did not close"
  done

  # Paused, the picture changes only with the head-up display: "." shows and hides the counter.
  xdotool windowfocus --sync "$win"; sleep 0.3
  xdotool key ctrl+p; sleep 4
  shot() { xdotool windowfocus --sync "$win"; xdotool key period; sleep 2; import -window root -crop 480x345+0+0 "$1"; }
  import -window root -crop 480x345+0+0 paused.png
  shot counter-on.png
  shot counter-off.png
  shot counter-again.png
  differs() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" != 0 ]; }
  differs paused.png counter-on.png || fail "the frame counter did not show"
  differs counter-off.png paused.png && fail "the frame counter did not go away"
  differs counter-again.png counter-on.png && fail "the frame counter did not come back alike"
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || fail "SIGTERM did not end the program"
  grep -q '^frameCounter=1' zub.ini || { echo "frameCounter not stored as on"; exit 1; }
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp rominfo.png paused.png counter-on.png "$ZUB_WINDOW_SHOTS"/
  echo "rom information and frame counter: ok"
  ;;
battery)
  ./zub "$rom" &
  pid=$!
  sleep 5
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || { echo "SIGTERM did not end the program"; kill -9 $pid; exit 1; }
  save=battery/$(basename "${rom%.*}").sav
  [ -f "$save" ] || { echo "no battery file $save"; ls -R; exit 1; }
  got=$(dd if="$save" bs=1 skip=256 count=4 2>/dev/null)
  [ "$got" = "@ABC" ] || { echo "battery file holds '$got' at 0x100"; exit 1; }
  echo "battery written: ok"
  ;;
movie)
  # The Movie submenu is reached with the pointer.
  menu() { # item y in the Movie submenu
    xdotool mousemove 190 12 click 1; sleep 0.8
    xdotool mousemove 217 87; sleep 0.3; xdotool mousemove 230 88; sleep 1.2
    xdotool mousemove 460 87; sleep 0.3; xdotool mousemove 480 "$1"; sleep 0.3
    xdotool click 1; sleep 1.5
  }
  hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.5; }
  dialog() { # title: waits for the dialog and shows it
    for try in $(seq 10); do xdotool search --name "$1" >/dev/null && break; sleep 0.5; done
    xdotool search --name "$1" >/dev/null || { echo "no $1 dialog"; kill -9 $pid; exit 1; }
    import -window root "$2"
  }
  fail() {
    echo "$1"
    [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp ./*.png "$ZUB_WINDOW_SHOTS"/
    kill -9 $pid
    exit 1
  }
  # Playback pauses on the movie's last frame.
  printf '[preferences]\nmovieOnEndPause=1\n' > zub.ini
  ./zub "$rom" -videoScale 2 &
  pid=$!
  sleep 8
  menu 137
  dialog "Record Movie" record_dialog.png
  xdotool type --delay 50 "window test"
  # The pointer goes back over the game, so its window has the focus again.
  xdotool key Return mousemove 240 200; sleep 7
  # The game restarts from power-on: start a new game, walk right and down.
  hold z 0.4; sleep 7
  hold Right 1.5
  hold Down 1
  sleep 1
  import -window root recording.png
  menu 187
  movie=movies/$(basename "${rom%.*}").zuf
  [ -f "$movie" ] || fail "no movie file $movie"
  cp "$movie" recorded.zuf
  offset=$(od -An -tu4 -j60 -N4 recorded.zuf | tr -d ' ')
  frames=$(( ($(stat -c %s recorded.zuf) - offset) / 2 ))
  author=$(dd if=recorded.zuf bs=1 skip=64 count=11 2>/dev/null)
  [ "$author" = "window test" ] || fail "author stored as '$author'"
  words=$(od -An -tu2 -v -j"$offset" recorded.zuf | tr -s ' ' '\n' | sort -un | tr '\n' ' ')
  echo "movie of $frames frames, controller words: $words"
  [ "$frames" -gt 300 ] || fail "movie too short"
  for bit in 1 16 128; do # A, Right, Down
    found=0
    for w in $words; do [ $(( w & bit )) -ne 0 ] && found=1; done
    [ $found = 1 ] || fail "no frame holds key bit $bit"
  done
  "$headless" "$rom" --play recorded.zuf --screenshot expected.png --quiet || fail "headless playback failed"
  convert expected.png -scale 200% expected2.png

  menu 87
  dialog "Play Movie" play_dialog.png
  xdotool key Return mousemove 240 200
  best=
  for try in $(seq 60); do
    sleep 1
    import -window root screen.png
    for top in 23 24 25 26 27 28 29 30; do
      convert screen.png -crop 480x320+0+$top +repage shown.png
      diff=$(compare -metric AE -fuzz 4% shown.png expected2.png null: 2>&1)
      diff=${diff%% *}
      [ -z "$best" ] || [ "$diff" -lt "$best" ] && best=$diff
    done
    [ "$best" -lt 50 ] && break
  done
  echo "pixels differing from the headless playback's last frame: $best"
  [ "$best" -lt 50 ] || fail "playback does not end on the recorded picture"
  cmp -s "$movie" recorded.zuf || fail "read-only playback changed the movie file"
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || fail "SIGTERM did not end the program"
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp *.png "$ZUB_WINDOW_SHOTS"/
  echo "movie recorded and played back: ok"
  ;;
esac
