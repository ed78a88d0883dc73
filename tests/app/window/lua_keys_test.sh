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
#   lua_keys_test.sh luakeys ZUB ROM TOOL
#                         a script dropped on the game reads the keys XTest presses with
#                         input.get and holds Right with joypad.set while M is down: the box
#                         moves only then
#   lua_keys_test.sh luamovie ZUB ROM HEADLESS TOOL
#                         F7 and F8 bound to Record New Movie and Stop Movie; a movie recorded
#                         while a script drives the joypad replays in HEADLESS without the
#                         script to the same box position, frame by frame, and its frame
#                         digests hold with and without a watching script (--verify)
#   lua_keys_test.sh pauseat ZUB ROM HEADLESS
#                         "-play run.zuf 1 -pauseAt 300 -outputAVI -quitAfter 400" pauses
#                         the playing movie on the picture HEADLESS shows after 300 frames;
#                         resumed (F6, File > Pause), then the AVI paused for a second and
#                         resumed (F5, Pause/Resume AVI Recording), the program ends at frame
#                         400: the AVI holds the paused frame once, skips frames only where
#                         the AVI was paused, and its sound lasts as long as its pictures
#   lua_keys_test.sh accel ZUB ROM A11Y
#                         (under dbus-run-session) in Customize All Commands..., File > Pause
#                         gets F11 in place of Ctrl+P: the menu item shows F11 (read by
#                         A11Y over the accessibility bus), F11 pauses the game and Ctrl+P
#                         no longer does, also after a restart
#   lua_keys_test.sh joystick ZUB ROM A11Y
#                         (under dbus-run-session) with a virtual joystick attached
#                         (ZUB_TEST_JOYSTICK), its first button pressed in Controller 1...'s
#                         "Button A:" field binds it, and Enter in "Button B:" binds Enter
#                         without closing the dialog: after OK the button presses A (Z, the
#                         key A had, no longer does) and Enter presses B and Start
#   lua_keys_test.sh rebind ZUB ROM A11Y
#                         (under dbus-run-session) Q pressed in Controller 1...'s "Button A:"
#                         field moves A there: after OK, Q presses A and Z, the key A had,
#                         no longer does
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
  [ -s stderr.txt ] && { echo "the program's errors:"; cat stderr.txt; }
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
# The keys the game sees held, as the joypad program shows them.
held() { sleep 0.5; game_value held.png 1; }
# Opens Controller 1... over the accessibility bus $a11y and puts the focus in its fifth
# field, "Button A:"; sets $dialog.
focus_button_a() {
  "$a11y" activate "Controller 1..." || fail "no Controller 1... item"
  wait_window '^Joypad setup$' 20 || fail "no Joypad setup dialog"
  dialog=$found
  sleep 0.5
  xdotool windowfocus --sync "$dialog"; sleep 0.5
  "$a11y" focus "Joypad setup" 5 || fail "no Button A field"
  sleep 0.5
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
  finish
  # On its own game: no question, and the movie's Right moves the box.
  start "$rom" -videoScale 2
  sleep 2
  before=$(game_value before.png 2)
  drop_on_window "$work/run.zuf"
  x=-1
  for try in $(seq 60); do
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
luakeys)
  tool=$4
  cat > keys.lua <<'LUA'
-- The keys input.get reports go into keys.txt, each once; M held holds Right.
local seen = {}
while true do
  local keys = input.get()
  if keys.M then joypad.set(1, {right = true}) end
  for name in pairs(keys) do
    if name ~= "xmouse" and name ~= "ymouse" and not seen[name] then
      seen[name] = true
      local f = io.open("keys.txt", "a") f:write(name, "\n") f:close()
    end
  end
  emu.frameadvance()
end
LUA
  start "$rom" -videoScale 2
  sleep 2
  drop_on_window "$work/keys.lua"
  wait_window '^Lua Script$' 40 || fail "no Lua Script window after the drop"
  xdotool windowfocus --sync "$window"
  sleep 1
  still=$(game_value still.png 2)
  xdotool keydown k; sleep 0.3; xdotool keyup k; sleep 0.5
  xdotool keydown m; sleep 1.5
  moving=$(game_value moving.png 2)
  keys=$(game_value keys.png 1)
  xdotool keyup m; sleep 0.5
  stopped=$(game_value stopped.png 2)
  sleep 1
  later=$(game_value later.png 2)
  seen=$(sort keys.txt 2>/dev/null | tr '\n' ' ')
  echo "keys input.get saw: $seen; box x before $still, with M held $moving (keys $keys), after $stopped, 1 s later $later"
  finish
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp moving.png "$ZUB_WINDOW_SHOTS"/lua_keys.png
  grep -qx K keys.txt && grep -qx M keys.txt || fail "input.get did not report K and M"
  [ "$still" -eq 0 ] && [ "$moving" -ge 10 ] || fail "the script's Right did not move the box"
  [ $((keys & 0x10)) -ne 0 ] || fail "the game did not see Right held"
  [ "$later" -eq "$stopped" ] || fail "the box moved without M"
  echo "script keys and joypad: ok"
  ;;
luamovie)
  headless=$4 tool=$5
  # Group: 1 << 16 | command; binding: kind 2 << 24 | virtual-key flag 1 << 16 | key; then
  # the byte sum. Record New Movie (40251) on F7, Stop Movie (40254) on F8.
  printf '[preferences]\nkeyboardCount=16\nkeyboard=3B9D0100760001023E9D010077000102A8\n' > zub.ini
  cat > drive.lua <<'LUA'
-- Drives the joypad in a pattern of its own; while a movie records, each frame's movie
-- frame and box x go into drive.txt.
local n = 0
while true do
  n = n + 1
  local phase = math.floor(n / 20) % 4
  joypad.set(1, {right = phase < 2, left = phase == 3, A = n % 7 == 0})
  emu.frameadvance()
  if movie.recording() then
    local f = io.open("drive.txt", "a")
    f:write(movie.framecount(), " ", memory.readword(0x03000000), "\n")
    f:close()
  end
end
LUA
  cat > watch.lua <<'LUA'
-- The same lines while the movie plays, touching no input.
while true do
  emu.frameadvance()
  if movie.playing() then
    local f = io.open("replay.txt", "a")
    f:write(movie.framecount(), " ", memory.readword(0x03000000), "\n")
    f:close()
  end
end
LUA
  start "$rom" -videoScale 2
  sleep 2
  drop_on_window "$work/drive.lua"
  wait_window '^Lua Script$' 40 || fail "no Lua Script window after the drop"
  xdotool windowfocus --sync "$window"; sleep 0.5
  xdotool key F7
  wait_window '^Record Movie' 20 || fail "F7 did not open Record Movie"
  import -window root record.png
  xdotool windowfocus --sync "$found"; xdotool key Return
  sleep 0.5; xdotool windowfocus --sync "$window"
  sleep 5
  xdotool key F8
  sleep 1
  finish
  movie=movies/$(basename "${rom%.*}").zuf
  [ -f "$movie" ] || fail "no movie file $movie"
  [ -s drive.txt ] || fail "the script logged no recorded frame"
  "$headless" "$rom" --play "$movie" --read-only --lua watch.lua --frame-digests digests.txt \
    --quiet > /dev/null || fail "the headless replay failed"
  # Without any script the replay gives the same frames, screen, memory and sound.
  verified=$("$headless" "$rom" --play "$movie" --read-only --verify digests.txt 2>&1 | head -1)
  echo "$verified"
  echo "$verified" | grep -q "^verified [0-9]* frames" || fail "the replay without a script differs"
  recorded=$(wc -l < drive.txt) replayed=$(wc -l < replay.txt)
  positions=$(cut -d' ' -f2 drive.txt | sort -un | wc -l)
  echo "frames logged while recording $recorded, replayed $replayed; $positions box positions"
  [ "$positions" -ge 20 ] || fail "the script did not move the box"
  [ "$replayed" -ge $((recorded - 2)) ] || fail "the replay is short"
  head -n "$replayed" drive.txt | cmp -s - replay.txt ||
    { diff <(head -n "$replayed" drive.txt) replay.txt | head -5; fail "the replay differs"; }
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp record.png "$ZUB_WINDOW_SHOTS"/
  echo "movie recorded under a script replays frame-exactly: ok"
  ;;
pauseat)
  headless=$4
  "$headless" "$rom" --record run.zuf --frames 500 --hold 1-499:0x10 --quiet > /dev/null ||
    fail "no movie recorded"
  "$headless" "$rom" --play run.zuf --frames 300 --screenshot expected.png --quiet > /dev/null ||
    fail "no headless playback"
  # Group: 1 << 16 | command; binding: kind 2 << 24 | virtual-key flag 1 << 16 | key; then
  # the byte sum. Pause/Resume AVI Recording (42406) on F5, Pause (40014) on F6.
  printf '[preferences]\nkeyboardCount=16\nkeyboard=A6A50100740001024E9C01007500010226\n' > zub.ini
  expected=$(convert expected.png -crop 1x1+0+0 -depth 8 txt: | pixels | awk '{ print $3, $4, $5 }')
  expected=$(set -- $expected; echo $(( ($1 >> 3) | ($2 >> 3) << 5 | ($3 >> 3) << 10 )))
  ./zub "$rom" -videoScale 2 -play run.zuf 1 -pauseAt 300 -outputAVI -quitAfter 400 2> stderr.txt &
  pid=$!
  wait_window "Select AVI file name" 40 || fail "no AVI file question"
  sleep 1; xdotool windowfocus --sync "$found"; sleep 0.5
  xdotool key ctrl+a; xdotool type "$work/out.avi"; xdotool key Return
  wait_window "Video Compression" 20 || fail "no compressor question"
  sleep 0.5; xdotool windowfocus --sync "$found"; sleep 0.5
  xdotool key Down; sleep 0.3; xdotool key Return # ffv1, after Uncompressed
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zub - v' | head -1)
  [ -n "$window" ] || fail "no window"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  paused=-1 previous=-2
  for try in $(seq 40); do
    sleep 0.5
    previous=$paused
    paused=$(game_value paused.png 0)
    [ "$paused" -gt 0 ] && [ "$paused" -eq "$previous" ] && break
  done
  sleep 1.5
  still=$(game_value still.png 0)
  echo "frame count shown at the pause $paused, 1.5 s later $still; headless after 300 frames $expected"
  [ "$paused" -eq "$expected" ] && [ "$still" -eq "$paused" ] || { import -window root screen.png; fail "the movie did not pause at frame 300"; }
  xdotool windowfocus --sync "$window"; xdotool key F6; sleep 0.5
  xdotool key F5; sleep 1; xdotool key F5
  for try in $(seq 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end at frame 400"
  wait "$pid" || fail "exit status $?"
  # Each frame's count, from the AVI's first pixel.
  ffmpeg -v error -i out.avi -vf crop=1:1:0:0 -f rawvideo -pix_fmt rgb24 - |
    od -An -v -tu1 -w3 | awk '{ print int($1 / 8) + int($2 / 8) * 32 + int($3 / 8) * 1024 }' > counts.txt
  frames=$(wc -l < counts.txt)
  # The program's first frames fill the screen and may miss a VBlank; after them every
  # frame counts one more. The AVI runs at 60 frames a second against the GBA's 59.73, so
  # about one frame in 220 is written twice to keep the sound with the picture.
  skips=$(awk 'NR > 10 && $1 - last > 1 { n++ } { last = $1 } END { print n + 0 }' counts.txt)
  skipped=$(awk 'NR > 10 && $1 - last > 1 { n += $1 - last - 1 } { last = $1 } END { print n + 0 }' counts.txt)
  repeated=$(awk 'NR > 10 && $1 == last { n++ } { last = $1 } END { print n + 0 }' counts.txt)
  shown=$(grep -cx "$paused" counts.txt)
  samples=$(ffprobe -v error -select_streams a -show_entries stream=nb_frames -of csv=p=0 out.avi)
  rate=$(ffprobe -v error -select_streams a -show_entries stream=sample_rate -of csv=p=0 out.avi)
  apart=$(echo "$samples / $rate - $frames / 60" | bc -l)
  echo "AVI frames $frames, $skipped skipped in $skips places, $repeated repeated; the paused frame written $shown times; sound minus pictures: $apart s"
  [ "$skips" -eq 1 ] && [ "$skipped" -ge 30 ] || fail "the AVI's pause did not skip one stretch"
  [ "$frames" -ge $((399 - skipped)) ] && [ "$frames" -le $((402 - skipped)) ] ||
    fail "the AVI holds $frames frames"
  [ "$(echo "$apart < 0.034 && $apart > -0.034" | bc -l)" = 1 ] ||
    fail "the sound and the pictures of the AVI differ in length"
  [ "$shown" -eq 1 ] || fail "the pause wrote frames into the AVI"
  [ "$repeated" -le 2 ] || fail "frames were repeated"
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp paused.png "$ZUB_WINDOW_SHOTS"/
  echo "pause at frame 300 and a gap-free AVI: ok"
  ;;
accel)
  a11y=$4
  # Whether the game stands still: the frame count the same over a second.
  standing() {
    local a b
    a=$(game_value stand1.png 0); sleep 1; b=$(game_value stand2.png 0)
    [ "$a" -ge 0 ] && [ "$a" -eq "$b" ]
  }
  # Presses a key in the main window; the game must then run ("runs") or stand ("stands").
  check_key() {
    xdotool windowfocus --sync "$window"; xdotool key "$1"; sleep 0.5
    if [ "$2" = stands ]; then standing || fail "$1 did not pause the game"
    else ! standing || fail "$1 paused the game"; fi
  }
  start "$rom" -videoScale 2
  sleep 2
  [ "$("$a11y" shortcut Pause)" = "<Primary>p" ] || fail "Pause does not show Ctrl+P at first"
  "$a11y" activate "Customize All Commands..." || fail "no Customize All Commands... item"
  wait_window '^Accelerator Editor$' 20 || fail "no Accelerator Editor"
  editor=$found
  eval "$(xdotool getwindowgeometry --shell "$editor" | sed 's/^/ED_/')"
  # The tree's rows are 21 pixels apart: File expanded, its seventh row is Pause.
  xdotool mousemove $((ED_X + 23)) $((ED_Y + 41)) click 1; sleep 0.5
  xdotool mousemove $((ED_X + 75)) $((ED_Y + 188)) click 1; sleep 0.5
  # The key box takes F11; after the second it waits, it replaces the selected Ctrl+P.
  xdotool mousemove $((ED_X + 490)) $((ED_Y + 286)) click 1; sleep 0.3
  xdotool key F11; sleep 2
  import -window root editor.png
  "$a11y" press OK || fail "no OK button"
  sleep 1
  shown=$("$a11y" shortcut Pause)
  echo "Pause's shortcut after the editor: $shown"
  [ "$shown" = F11 ] || fail "the menu does not show the new binding"
  check_key ctrl+p runs
  check_key F11 stands
  finish
  start "$rom" -videoScale 2
  sleep 2
  shown=$("$a11y" shortcut Pause)
  echo "after a restart: $shown"
  [ "$shown" = F11 ] || fail "the binding did not survive the restart"
  check_key ctrl+p runs
  check_key F11 stands
  check_key F11 runs
  finish
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp editor.png "$ZUB_WINDOW_SHOTS"/
  echo "a binding changed in the editor: ok"
  ;;
joystick)
  a11y=$4
  echo 0 > joy.txt
  export ZUB_TEST_JOYSTICK=$work/joy.txt
  start "$rom" -videoScale 2
  sleep 2
  focus_button_a
  echo 1 > joy.txt; sleep 0.5; echo 0 > joy.txt; sleep 0.5
  # The focus went on to "Button B:": Enter there binds Enter, and the dialog stays.
  xdotool keydown Return; sleep 0.3; xdotool keyup Return; sleep 0.5
  import -window root joypad.png
  xdotool search --onlyvisible --name '^Joypad setup$' > /dev/null 2>&1 || fail "Enter closed the dialog"
  "$a11y" press OK || fail "no OK button"
  sleep 1
  xdotool windowfocus --sync "$window"
  before=$(held)
  echo 1 > joy.txt; pressed=$(held)
  echo 0 > joy.txt; released=$(held)
  xdotool keydown z; key=$(held); xdotool keyup z
  xdotool keydown Return; enter=$(held); xdotool keyup Return
  echo "keys the game sees: before $before, the joystick button down $pressed, up $released; Z down $key; Enter down $enter"
  finish
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp joypad.png "$ZUB_WINDOW_SHOTS"/
  [ "$before" -eq 0 ] && [ "$pressed" -eq 1 ] && [ "$released" -eq 0 ] ||
    fail "the bound joystick button does not press A"
  [ "$key" -eq 0 ] || fail "Z still presses A"
  [ "$enter" -eq 10 ] || fail "Enter does not press B (and Start, its own)"
  echo "joystick bound in the dialog: ok"
  ;;
rebind)
  a11y=$4
  start "$rom" -videoScale 2
  sleep 2
  xdotool windowfocus --sync "$window"
  xdotool keydown z; before=$(held); xdotool keyup z
  focus_button_a
  xdotool keydown q; sleep 0.3; xdotool keyup q; sleep 0.5
  import -window root rebind.png
  "$a11y" press OK || fail "no OK button"
  sleep 1
  xdotool windowfocus --sync "$window"
  released=$(held)
  xdotool keydown q; new=$(held); xdotool keyup q
  xdotool keydown z; old=$(held); xdotool keyup z
  echo "keys the game sees: Z down before $before; after the rebinding none $released, Q down $new, Z down $old"
  finish
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp rebind.png held.png "$ZUB_WINDOW_SHOTS"/
  [ "$before" -eq 1 ] || fail "Z did not press A before the rebinding"
  [ "$released" -eq 0 ] && [ "$new" -eq 1 ] || fail "Q, bound to A in the dialog, does not press A"
  [ "$old" -eq 0 ] || fail "Z still presses A"
  echo "key rebound in the dialog: ok"
  ;;
*)
  echo "unknown mode $mode"
  exit 2
  ;;
esac
