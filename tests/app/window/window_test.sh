#!/bin/bash
# Runs the zub program in a window under the X server xvfb-run started. The program is
# copied into a fresh folder, so its "zub.ini" and game folders land there.
#   window_test.sh quit ZUB ROM      -quitAfter 120 exits 0 and leaves the settings file
#   window_test.sh picture ZUB ROM   a 2x window shows the game, and Down changes it
#   window_test.sh battery ZUB ROM   the SRAM the game wrote is in its battery file after
#                                    the program was stopped by a signal
#   window_test.sh drop ZUB ROM TOOL TITLE  started with no game, the window takes ROM dropped on it
#                                    by another client (TOOL) and runs it (its
#                                    header TITLE joins the window title)
#   window_test.sh render ZUB ROM "M:W ..."  picks render method M from the menu with the
#                                    mouse, then finds W written (the one that opened) and
#                                    the game still shown, for each pair in turn
#   window_test.sh saver ZUB ROM TOOL  with a 2-second screen saver, it does not start while
#                                    the game runs, does once File > Pause paused it, and
#                                    stops starting when the game runs again
#   window_test.sh confirm ZUB ROM   Full Screen (640x480) from the menu asks to keep the
#                                    mode: OK keeps it; asked again and left alone, the
#                                    question goes after its countdown and a 2x window comes
#   window_test.sh startfail ZUB ROM  (on a server without OpenGL) the stored OpenGL method in
#                                    full screen cannot start: the program ends with status 1
#                                    and leaves "video" 0 for the next start
#   window_test.sh maxscale ZUB ROM  Full Screen Max Scale... takes a typed 2, kept at exit
#   window_test.sh dialogtexts ZUB ROM  with a language file chosen, File > Rom Information
#                                    shows the file's title and button texts
#   window_test.sh rominfo ZUB ROM   File > Rom Information, Help > About and Help > Bug Report
#                                    open over the running game and close; the frame counter's
#                                    key shows and hides it; a stop signal ends the program
#                                    while Bug Report's box is open
#   window_test.sh rewind ZUB ROM    paused, Ctrl+B three times takes the frame-counter
#                                    program's picture back by at least two intervals
#   window_test.sh movie ZUB ROM HEADLESS
#                                    a movie recorded through the Record Movie dialog with
#                                    held keys plays back read-only through the Play Movie
#                                    dialog to the picture zub-headless --play (HEADLESS) shows
#   window_test.sh menu ZUB ROM      (the frame-counter program) no frame runs while a menu of
#                                    the window is open; frames go on once it is closed
#   window_test.sh pausedinput ZUB ROM  paused, the input display shows a key held now (the
#                                    coming frame's input) and forgets it once released
#   window_test.sh aspect ZUB ROM     a Game Boy game at 1x, whose window the menu bar makes
#                                    wider than the picture, keeps its shape (centred, the
#                                    rest cleared) in each render method
#   window_test.sh lua ZUB ROM TOOL "M:F ..."  for each render method M and filter F, a
#                                    script dropped on the running game (by TOOL) opens the
#                                    Lua Script window, prints into its console and draws a
#                                    box on the picture; Escape closes the window, which
#                                    stops the script (its exit function runs, the box goes)
#                                    while the game goes on
#   window_test.sh printer ZUB ROM  with "gbPrinter" on, the page ROM prints opens the GB
#                                    Printer window showing it; Save... writes it as a PNG of
#                                    the page; Close lets the game go on
# ZUB_WINDOW_SHOTS=folder keeps the screenshots the tests take.
set -u
mode=$1 zub=$2 rom=$3 tool=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"

# Options > Video > Render Method > item at height $1 of the last submenu, with the mouse:
# a click opens the menu, resting on an item opens its submenu.
pick_render_method() {
  xdotool mousemove 70 12 click 1; sleep 0.7
  xdotool mousemove 80 87; sleep 0.3; xdotool mousemove 90 88; sleep 1
  xdotool mousemove 300 88; sleep 0.3; xdotool mousemove 400 88; sleep 1
  xdotool mousemove 600 88; sleep 0.3; xdotool mousemove 600 "$1"; sleep 0.5
  xdotool click 1
  sleep 0.3; xdotool windowfocus "$window"
}

# File > Pause, with the mouse.
toggle_pause() {
  xdotool mousemove 5 5; sleep 0.5 # wakes a screen saver that is on
  xdotool mousemove 19 12 click 1; sleep 0.7
  xdotool mousemove 48 189; sleep 0.3; xdotool click 1
  # The menu took the focus; with no window manager nobody gives it back, and an inactive
  # window pauses its game.
  sleep 0.3; xdotool windowfocus "$window"
}

# Options > Video > Full Screen (640x480), with the mouse.
pick_full_screen_640() {
  xdotool mousemove 70 12 click 1; sleep 0.7
  xdotool mousemove 80 87; sleep 0.3; xdotool mousemove 90 88; sleep 1
  xdotool mousemove 300 88; sleep 0.3; xdotool mousemove 330 239; sleep 0.5
  xdotool click 1
}

# Waits up to $1 half-seconds for the mode question; sets $question to its window.
find_question() {
  question=""
  for try in $(seq "$1"); do
    question=$(xdotool search --onlyvisible --name '^Confirm mode$' 2>/dev/null | head -1)
    [ -n "$question" ] && return 0
    sleep 0.5
  done
  return 1
}

stored_video() { sed -n 's/^video=//p' zub.ini | tr -d '\r'; }

# The frame-counter program (video_counter.gba) shows its frame count as the colour of pixel
# (0, 0) on a blue screen. The game's top row is the first of column 20 in its blue; the menu
# bar is above it.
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
# Waits until two reads a second apart show the count moving on (a picture from before the
# program drew, as under the sanitizers' slow start, cannot pass for a late frame).
wait_for_counting() {
  local before=-1 previous
  for try in $(seq 90); do
    sleep 1
    previous=$before
    before=$(counter "$1")
    [ "$before" -ge "$2" ] && [ "$previous" -ge 0 ] && [ "$before" -gt "$previous" ] &&
      [ $((before - previous)) -lt 200 ] && return 0
  done
  return 1
}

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
  # Bug Report's Copy (its default button) says so in a box; a stop signal still ends the
  # program through that box and the report's dialog.
  box=
  for try in $(seq 5); do
    xdotool windowfocus --sync "$win"; sleep 0.3
    xdotool key alt+h; sleep 0.8; xdotool key b; sleep 1.5
    report=$(xdotool search --onlyvisible --name '^Bug Report$' | head -1)
    [ -n "$report" ] || { xdotool key Escape; continue; }
    xdotool windowfocus --sync "$report"; xdotool key Return; sleep 1.5
    box=$(xdotool search --onlyvisible --name '^Error$' | head -1)
    [ -n "$box" ] && break
  done
  [ -n "$box" ] || fail "Copy showed no box"
  import -window root copied.png
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || fail "SIGTERM did not end the program"
  wait $pid
  status=$?
  [ $status -eq 0 ] || { echo "exit status $status after SIGTERM"; exit 1; }
  grep -q '^frameCounter=1' zub.ini || { echo "frameCounter not stored as on"; exit 1; }
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp rominfo.png paused.png counter-on.png copied.png "$ZUB_WINDOW_SHOTS"/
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
  "$tool" "$rom" --play recorded.zuf --screenshot expected.png --quiet || fail "headless playback failed"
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
rewind)
  # A state every 120 frames: three rewinds go back at least 240 frames.
  printf '[preferences]\nrewindTimer=12\nrewindSlots=8\n' > zub.ini
  ./zub "$rom" -videoScale 2 &
  pid=$!
  wait_for_counting before.png 480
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
drop)
  ./zub &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub - v' | head -1)
  [ -n "$window" ] || { echo "no window"; kill -9 $pid; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "window $WINDOW at $X,$Y size ${WIDTH}x$HEIGHT: $(xdotool getwindowname "$window")"
  sleep 1
  "$tool" drop $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$rom" || { kill -9 $pid; exit 1; }
  # The game's header title joins the window title once it runs.
  title=""
  for try in $(seq 40); do
    title=$(xdotool getwindowname "$window")
    [ "$title" != "Zub - v24.4" ] && break
    sleep 0.5
  done
  echo "title after the drop: $title"
  # (the header's padding stays in the title)
  [ "$(echo "$title" | sed 's/ *$//')" = "Zub - v24.4 $5" ] || { echo "the dropped game did not open"; kill -9 $pid; exit 1; }
  colours=0
  for try in $(seq 20); do
    sleep 1
    import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" dropped.png
    colours=$(identify -format %k dropped.png)
    [ "$colours" -ge 4 ] && break
  done
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp dropped.png "$ZUB_WINDOW_SHOTS/dropped.png"
  echo "colours in the window: $colours"
  [ "$colours" -ge 4 ] || { echo "the dropped game shows no picture"; kill -9 $pid; exit 1; }
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || { echo "SIGTERM did not end the program"; kill -9 $pid; exit 1; }
  grep -q "^recent0=.*$(basename "$rom")" zub.ini || { echo "the dropped game is not in the recent list"; exit 1; }
  echo "dropped game runs: ok"
  ;;
menu)
  ./zub "$rom" -videoScale 2 &
  pid=$!
  wait_for_counting before.png 60 || { echo "the game did not run"; kill -9 $pid; exit 1; }
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Zub' | head -1)"
  # Options opens right of the picture's first columns, which the counter reads.
  xdotool mousemove 70 12 click 1; sleep 1
  open1=$(counter open1.png)
  sleep 2
  open2=$(counter open2.png)
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp open2.png "$ZUB_WINDOW_SHOTS/menu_open.png"
  xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 1.5
  closed=$(counter closed.png)
  echo "frame counter with the menu open $open1, 2 s later $open2, after it closed $closed"
  kill -TERM $pid; wait $pid
  [ "$open1" -ge 0 ] && [ "$open1" -eq "$open2" ] || { echo "frames ran under the open menu"; exit 1; }
  [ "$closed" -gt "$open2" ] || { echo "the game did not go on after the menu"; exit 1; }
  ;;
pausedinput)
  printf '[preferences]\ninputDisplay=1\n' > zub.ini
  ./zub "$rom" -videoScale 2 &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub - v' | head -1)
  [ -n "$window" ] || { echo "no window"; kill -9 $pid; exit 1; }
  sleep 4
  xdotool windowfocus --sync "$window"; xdotool key ctrl+p; sleep 1.5
  shot() { import -window root -crop 480x345+0+0 "$1"; }
  shot still.png
  xdotool keydown z; sleep 1; shot held.png; xdotool keyup z; sleep 1; shot released.png
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp held.png "$ZUB_WINDOW_SHOTS/paused_input.png"
  kill -TERM $pid; wait $pid
  held=$(compare -metric AE still.png held.png null: 2>&1)
  back=$(compare -metric AE still.png released.png null: 2>&1)
  echo "pixels changed by the held key: $held, left after its release: $back"
  [ "$held" -gt 0 ] || { echo "the paused input display did not show the key"; exit 1; }
  [ "$back" -eq 0 ] || { echo "the paused picture changed without a key"; exit 1; }
  ;;
lua)
  # Magenta pixels (a filter may darken or blend them) in a shot of the main window ($1).
  magenta() {
    import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" "$1"
    convert "$1" -fx "r > 0.25 && b > 0.25 && g < 0.15 && abs(r - b) < 0.15" \
      -format "%[fx:round(mean*w*h)]" info:
  }
  cat > box.lua <<'LUA'
emu.registerexit(function()
  local f = io.open("exit.txt", "w") f:write("stopped\n") f:close()
end)
for i = 1, 40 do print("console line " .. i) end
while true do
  gui.box(10, 10, 60, 40, "magenta", "magenta")
  emu.frameadvance()
end
LUA
  # One start of the program for each render method and filter pair "M:F".
  for pair in ${5:-1:0}; do
    method=${pair%%:*} filter=${pair##*:}
    printf '[preferences]\nrenderMethod=%s\nfilter=%s\n' "$method" "$filter" > zub.ini
    rm -f exit.txt
    ./zub "$rom" -videoScale 2 2> stderr.txt &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub' | head -1)
    [ -n "$window" ] || { echo "no window"; kill -9 $pid; exit 1; }
    sleep 3
    eval "$(xdotool getwindowgeometry --shell "$window")"
    before=$(magenta before.png)
    "$tool" drop $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$work/box.lua" || { kill -9 $pid; exit 1; }
    lua=""
    for try in $(seq 40); do
      lua=$(xdotool search --onlyvisible --name '^Lua Script$' 2>/dev/null | head -1)
      [ -n "$lua" ] && break
      sleep 0.5
    done
    [ -n "$lua" ] || { echo "no Lua Script window after the drop"; kill -9 $pid; exit 1; }
    xdotool windowfocus --sync "$window"
    drawn=0
    for try in $(seq 20); do
      sleep 0.5
      drawn=$(magenta drawn.png)
      [ "$drawn" -ge 4000 ] && break
    done
    # The console is the lower part of the script window: text there gives it many shades.
    eval "$(xdotool getwindowgeometry --shell "$lua" | sed 's/^/LUA_/')"
    import -window root -crop "${LUA_WIDTH}x$((LUA_HEIGHT / 3))+$LUA_X+$((LUA_Y + LUA_HEIGHT * 2 / 3))" console.png
    shades=$(identify -format %k console.png)
    if [ -n "${ZUB_WINDOW_SHOTS:-}" ]; then
      for f in before drawn console; do cp $f.png "$ZUB_WINDOW_SHOTS/lua_${method}_${filter}_$f.png"; done
      import -window root "$ZUB_WINDOW_SHOTS/lua_${method}_${filter}_screen.png"
    fi
    echo "method $method filter $filter: magenta pixels before the script $before, with it $drawn; console shades $shades"
    [ "$before" -lt 100 ] && [ "$drawn" -ge 4000 ] || { echo "the script's box is not on the picture"; kill -9 $pid; exit 1; }
    [ "$shades" -ge 3 ] || { echo "the console shows no text"; kill -9 $pid; exit 1; }
    [ ! -e exit.txt ] || { echo "the script stopped early"; kill -9 $pid; exit 1; }
    xdotool windowfocus --sync "$lua"; xdotool key Escape
    for try in $(seq 20); do
      [ -e exit.txt ] && break
      sleep 0.5
    done
    [ -e exit.txt ] || { echo "closing the window did not stop the script"; kill -9 $pid; exit 1; }
    xdotool search --onlyvisible --name '^Lua Script$' >/dev/null 2>&1 && { echo "the script window is still open"; kill -9 $pid; exit 1; }
    xdotool windowfocus --sync "$window"
    sleep 2
    after=$(magenta after.png)
    echo "magenta pixels after the window closed: $after"
    [ "$after" -lt 100 ] || { echo "the box stayed after the script stopped"; kill -9 $pid; exit 1; }
    kill -0 $pid 2>/dev/null || { echo "the program ended"; exit 1; }
    kill -TERM $pid
    timeout 20 tail --pid=$pid -f /dev/null || { echo "SIGTERM did not end the program"; kill -9 $pid; exit 1; }
    wait $pid
    status=$?
    cat stderr.txt
    [ $status -eq 0 ] || { echo "exit status $status"; exit 1; }
    ! grep -qi "error" stderr.txt || { echo "errors were reported"; exit 1; }
  done
  echo "script in the window: ok"
  ;;
printer)
  printf '[preferences]\ngbPrinter=1\ncaptureFormat=0\n' > zub.ini
  ./zub "$rom" -videoScale 2 2> stderr.txt &
  pid=$!
  printer=""
  for try in $(seq 60); do
    printer=$(xdotool search --onlyvisible --name '^GB Printer$' 2>/dev/null | head -1)
    [ -n "$printer" ] && break
    sleep 0.5
  done
  [ -n "$printer" ] || { echo "no GB Printer window"; kill -9 $pid; exit 1; }
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$printer")"
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" printer.png
  shades=$(identify -format %k printer.png)
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp printer.png "$ZUB_WINDOW_SHOTS/printer.png"
  echo "GB Printer window ${WIDTH}x$HEIGHT, $shades shades"
  [ "$shades" -ge 4 ] || { echo "the printer window shows no page"; kill -9 $pid; exit 1; }
  # Save...: the file dialog takes a typed path.
  xdotool windowfocus --sync "$printer"; xdotool key alt+s
  chooser=""
  for try in $(seq 20); do
    chooser=$(xdotool search --onlyvisible --name 'Select screen capture name' 2>/dev/null | head -1)
    [ -n "$chooser" ] && break
    sleep 0.5
  done
  [ -n "$chooser" ] || { echo "no save dialog"; kill -9 $pid; exit 1; }
  sleep 1
  xdotool windowfocus --sync "$chooser"; xdotool key ctrl+a; xdotool type "$work/page.png"
  sleep 0.5; xdotool key Return
  for try in $(seq 20); do
    [ -s page.png ] && break
    sleep 0.5
  done
  [ -s page.png ] || { echo "the page was not saved"; kill -9 $pid; exit 1; }
  size=$(identify -format "%wx%h" page.png)
  echo "saved page: $size, $(identify -format %k page.png) shades"
  [ "$size" = 160x144 ] || { echo "the saved page is not 160x144"; kill -9 $pid; exit 1; }
  ls page.png?* >/dev/null 2>&1 && { echo "a partial file was left"; kill -9 $pid; exit 1; }
  xdotool windowfocus --sync "$printer"; xdotool key alt+c
  for try in $(seq 20); do
    xdotool search --onlyvisible --name '^GB Printer$' >/dev/null 2>&1 || break
    sleep 0.5
  done
  xdotool search --onlyvisible --name '^GB Printer$' >/dev/null 2>&1 && { echo "the printer window did not close"; kill -9 $pid; exit 1; }
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || { echo "SIGTERM did not end the program"; kill -9 $pid; exit 1; }
  wait $pid
  status=$?
  [ $status -eq 0 ] || { echo "exit status $status"; cat stderr.txt; exit 1; }
  echo "printer window: ok"
  ;;
aspect)
  for method in 0 1 2 3; do
    printf '[preferences]\nrenderMethod=%d\nvideo=0\n' $method > zub.ini
    ./zub "$rom" &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub - v' | head -1)
    [ -n "$window" ] || { echo "no window"; kill -9 $pid; exit 1; }
    sleep 4
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" aspect$method.png
    [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp aspect$method.png "$ZUB_WINDOW_SHOTS/"
    kill -TERM $pid; wait $pid
    # The picture's 144 rows at the bottom of the client; the bars beside it are one colour.
    size=$(convert aspect$method.png -gravity SouthWest -crop "${WIDTH}x144+0+0" +repage \
      -trim -format '%w %h' info:)
    echo "render method $method: window ${WIDTH}x$HEIGHT, picture $size"
    set -- $size
    [ "$1" -ge 158 ] && [ "$1" -le 162 ] && [ "$2" -ge 142 ] ||
      { echo "the picture lost its shape"; exit 1; }
  done
  ;;
render)
  ./zub "$rom" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub - v' | head -1)
  [ -n "$window" ] || { echo "no window"; kill -9 $pid; exit 1; }
  sleep 6
  for pair in $4; do
    chosen=${pair%%:*} expected=${pair##*:}
    case $chosen in 0) y=87 ;; 1) y=112 ;; 2) y=237 ;; 3) y=312 ;; esac
    # A loaded machine can be slow to open a submenu: the mouse tries again.
    got=""
    for attempt in 1 2 3; do
      pick_render_method $y
      for try in $(seq 12); do
        sleep 0.5
        got=$(sed -n 's/^renderMethod=//p' zub.ini 2>/dev/null | tr -d '\r')
        [ "$got" = "$expected" ] && break 2
      done
    done
    echo "render method $chosen chosen: $got written"
    [ "$got" = "$expected" ] || { echo "expected $expected"; kill -9 $pid; exit 1; }
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x$((HEIGHT - 25))+$X+$((Y + 25))" "render$chosen.png"
    [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp "render$chosen.png" "$ZUB_WINDOW_SHOTS/render$chosen-$expected.png"
    colours=$(identify -format %k "render$chosen.png")
    echo "colours in the window: $colours"
    [ "$colours" -ge 4 ] || { echo "no picture after the switch"; kill -9 $pid; exit 1; }
  done
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || { echo "SIGTERM did not end the program"; kill -9 $pid; exit 1; }
  wait $pid
  status=$?
  [ $status -eq 0 ] || { echo "exit status $status"; exit 1; }
  [ "$(sed -n 's/^renderMethod=//p' zub.ini | tr -d '\r')" = "$expected" ] || { echo "the exit wrote another method"; exit 1; }
  echo "render methods switched: ok"
  ;;
saver)
  ./zub "$rom" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub - v' | head -1)
  [ -n "$window" ] || { echo "no window"; kill -9 $pid; exit 1; }
  # (set while the program is connected: the server resets it when its last client goes)
  "$tool" saver-timeout 2
  expect_saver() {
    sleep 4
    state=$("$tool" saver-state)
    echo "$1: screen saver $state"
    [ "${state%% *}" = "$2" ] || { echo "expected $2"; kill -9 $pid; exit 1; }
  }
  expect_saver "game running" off
  toggle_pause
  expect_saver "game paused" on
  toggle_pause
  expect_saver "game running again" off
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || { echo "SIGTERM did not end the program"; kill -9 $pid; exit 1; }
  echo "screen saver held off while running: ok"
  ;;
confirm)
  ./zub "$rom" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub - v' | head -1)
  [ -n "$window" ] || { echo "no window"; kill -9 $pid; exit 1; }
  sleep 4
  pick_full_screen_640
  find_question 12 || { pick_full_screen_640; find_question 20; } ||
    { echo "no mode question after the full-screen command"; kill -9 $pid; exit 1; }
  import -window root question.png
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp question.png "$ZUB_WINDOW_SHOTS/question.png"
  eval "$(xdotool getwindowgeometry --shell "$question")"
  xdotool mousemove $((X + WIDTH - 94)) $((Y + HEIGHT - 28)) click 1 # OK
  sleep 2
  xdotool search --onlyvisible --name '^Confirm mode$' >/dev/null && { echo "OK did not close the question"; kill -9 $pid; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "after OK: video=$(stored_video), window ${WIDTH}x$HEIGHT"
  [ "$(stored_video)" = 5 ] && [ "$WIDTH" -ge 1024 ] || { echo "the full-screen mode was not kept"; kill -9 $pid; exit 1; }
  import -window root fullscreen.png
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp fullscreen.png "$ZUB_WINDOW_SHOTS/fullscreen.png"
  colours=$(identify -format %k fullscreen.png)
  [ "$colours" -ge 4 ] || { echo "no picture in full screen"; kill -9 $pid; exit 1; }
  # The same mode again only asks again; unanswered, the question goes by itself.
  xdotool windowfocus "$window"
  pick_full_screen_640
  find_question 12 || { pick_full_screen_640; find_question 20; } ||
    { echo "no question for the mode already set"; kill -9 $pid; exit 1; }
  gone=0
  for try in $(seq 40); do
    sleep 0.5
    xdotool search --onlyvisible --name '^Confirm mode$' >/dev/null || { gone=1; break; }
  done
  [ $gone = 1 ] || { echo "the unanswered question stayed"; kill -9 $pid; exit 1; }
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "unanswered: video=$(stored_video), window ${WIDTH}x$HEIGHT"
  [ "$(stored_video)" = 1 ] && [ "$WIDTH" -ge 480 ] && [ "$WIDTH" -lt 600 ] || { echo "no 2x window after the countdown"; kill -9 $pid; exit 1; }
  # Other Full Screen... lists the modes; the second (800 x 600) is chosen and kept.
  xdotool windowfocus "$window"
  for attempt in 1 2 3; do
    xdotool mousemove 70 12 click 1; sleep 0.7
    xdotool mousemove 80 87; sleep 0.3; xdotool mousemove 90 88; sleep 1
    xdotool mousemove 300 88; sleep 0.3; xdotool mousemove 330 289; sleep 0.5
    xdotool click 1
    list=$(timeout 6 xdotool search --sync --onlyvisible --name '^Select video mode$' | head -1)
    [ -n "$list" ] && break
  done
  [ -n "$list" ] || { echo "no mode list"; kill -9 $pid; exit 1; }
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$list")"
  xdotool mousemove $((X + 60)) $((Y + 68)) click 1; sleep 0.5
  import -window root modes.png
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp modes.png "$ZUB_WINDOW_SHOTS/modes.png"
  xdotool mousemove $((X + WIDTH - 73)) $((Y + HEIGHT - 26)) click 1 # OK
  find_question 20 || { echo "no question after the mode list"; kill -9 $pid; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$question")"
  xdotool mousemove $((X + WIDTH - 94)) $((Y + HEIGHT - 28)) click 1 # OK
  sleep 2
  chosen="$(stored_video) $(sed -n 's/^fsWidth=//p;s/^fsHeight=//p;s/^defaultVideoDriver=//p' zub.ini | tr -d '\r' | tr '\n' ' ')"
  echo "other full screen: video, fsWidth, fsHeight, defaultVideoDriver = $chosen"
  [ "$chosen" = "7 1 800 600 " ] || [ "$chosen" = "7 800 600 1 " ] || { echo "the chosen mode was not stored"; kill -9 $pid; exit 1; }
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || { echo "SIGTERM did not end the program"; kill -9 $pid; exit 1; }
  echo "mode confirmation: ok"
  ;;
startfail)
  printf '[preferences]\nrenderMethod=3\nvideo=7\nfsWidth=640\nfsHeight=480\n' > zub.ini
  timeout 60 ./zub "$rom"
  status=$?
  echo "exit status $status, video=$(stored_video), renderMethod=$(sed -n 's/^renderMethod=//p' zub.ini)"
  [ $status -eq 1 ] || { echo "expected status 1"; exit 1; }
  [ "$(stored_video)" = 0 ] || { echo "full screen still stored"; exit 1; }
  echo "failed start leaves a window: ok"
  ;;
maxscale)
  ./zub "$rom" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub - v' | head -1)
  [ -n "$window" ] || { echo "no window"; kill -9 $pid; exit 1; }
  sleep 3
  for attempt in 1 2 3; do
    xdotool mousemove 70 12 click 1; sleep 0.7
    xdotool mousemove 80 87; sleep 0.3; xdotool mousemove 90 88; sleep 1
    xdotool mousemove 300 88; sleep 0.3; xdotool mousemove 330 314; sleep 0.5
    xdotool click 1
    dialog=$(timeout 6 xdotool search --sync --onlyvisible --name '^Fullscreen scale$' | head -1)
    [ -n "$dialog" ] && break
  done
  [ -n "$dialog" ] || { echo "no scale dialog"; kill -9 $pid; exit 1; }
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool windowfocus "$dialog"; sleep 0.3
  xdotool mousemove $((X + 120)) $((Y + 46)) click --repeat 3 1; sleep 0.3 # the whole text
  xdotool type 2; sleep 0.5
  import -window root scale.png
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp scale.png "$ZUB_WINDOW_SHOTS/scale.png"
  xdotool mousemove $((X + WIDTH - 73)) $((Y + HEIGHT - 26)) click 1 # OK
  sleep 1
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || { echo "SIGTERM did not end the program"; kill -9 $pid; exit 1; }
  scale=$(sed -n 's/^fsMaxScale=//p' zub.ini | tr -d '\r')
  echo "fsMaxScale=$scale"
  [ "$scale" = 2 ] || { echo "the typed scale was not kept"; exit 1; }
  ;;
dialogtexts)
  printf '[dialogs]\n516.0=Informations sur la ROM\n516.1=Fermer\n' > zub_TST.lang
  printf '[preferences]\nlanguage=2\nlanguageName=TST\n' > zub.ini
  ./zub "$rom" -videoScale 2 &
  pid=$!
  fail() { echo "$1"; kill -9 $pid; exit 1; }
  sleep 6
  win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
  [ -n "$win" ] || fail "no window"
  dialog=
  for try in $(seq 5); do
    xdotool windowfocus --sync "$win"; sleep 0.3
    xdotool key alt+f; sleep 0.8; xdotool key i; sleep 1.5
    dialog=$(xdotool search --onlyvisible --name '^Informations sur la ROM$' | head -1)
    [ -n "$dialog" ] && break
    [ -n "$(xdotool search --onlyvisible --name '^Rom information$')" ] &&
      fail "the dialog kept its built-in title"
    xdotool key Escape; sleep 0.5
  done
  [ -n "$dialog" ] || fail "File > Rom Information opened no dialog with the file's title"
  import -window root dialogtexts.png
  # The one button is the translated OK: Return closes the dialog through it.
  xdotool windowfocus --sync "$dialog"; xdotool key Return; sleep 1
  [ -z "$(xdotool search --onlyvisible --name '^Informations sur la ROM$')" ] ||
    fail "the dialog did not close"
  kill -TERM $pid
  timeout 20 tail --pid=$pid -f /dev/null || fail "SIGTERM did not end the program"
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp dialogtexts.png "$ZUB_WINDOW_SHOTS"/
  echo "dialog texts: ok"
  ;;
esac
