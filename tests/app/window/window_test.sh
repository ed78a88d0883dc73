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
#   window_test.sh rewind ZUB ROM    paused, Ctrl+B three times takes the frame-counter
#                                    program's picture back by at least two intervals
set -u
mode=$1 zub=$2 rom=$3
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
rewind)
  # The program shows its frame count as the colour of pixel (0, 0) on a blue screen. The
  # game's top row is the first of column 20 in its blue; the menu bar is above it.
  counter() {
    import -window root -crop 480x400+0+0 "$1"
    local y rgb
    y=$(convert "$1" -crop 1x400+20+0 -depth 8 txt: | pixels |
      awk '$3 < 40 && $4 < 40 && $5 > 200 { print $2; exit }')
    [ -n "$y" ] || { echo "no game picture in $1" >&2; echo -1; return; }
    rgb=$(convert "$1" -crop 1x1+0+"$y" -depth 8 txt: | pixels | awk '{ print $3, $4, $5 }')
    set -- $rgb
    echo $(( ($1 >> 3) | ($2 >> 3) << 5 | ($3 >> 3) << 10 ))
  }
  # "x,y: (r,g,b) ..." lines of a txt: picture as "x y r g b".
  pixels() { sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3 \4 \5/p'; }
  # A state every 120 frames: three rewinds go back at least 240 frames.
  printf '[preferences]\nrewindTimer=12\nrewindSlots=8\n' > zub.ini
  ./zub "$rom" -videoScale 2 &
  pid=$!
  before=-1
  for try in $(seq 60); do
    sleep 1
    before=$(counter before.png)
    [ "$before" -ge 480 ] && break
  done
  # There is no window manager: the keys go to the window only once it has the focus.
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Zub' | head -1)"
  xdotool key ctrl+p; sleep 1
  before=$(counter before.png)
  for i in 1 2 3; do xdotool key ctrl+b; sleep 0.3; done
  sleep 1
  after=$(counter after.png)
  echo "frame counter while paused $before, after three rewinds $after"
  kill -TERM $pid; wait $pid
  [ "$before" -ge 480 ] || { echo "the game did not run"; exit 1; }
  [ "$after" -ge 0 ] && [ $((before - after)) -ge 200 ] ||
    { echo "the picture did not go back"; exit 1; }
  ;;
esac
