#!/bin/bash
# The RAM tools, the cheats and the blenders through the program's own window, under the X
# server xvfb-run started (the program copied into a fresh folder, sound through SDL's dummy
# driver), driven with XTest keys and clicks as a user would.
#   ram_cheats_test.sh search ZUB ROM ADDRESS [COLOUR]  RAM Search narrows the test
#                        program's 16-bit counter at ADDRESS to one candidate (paused: Reset,
#                        one frame, Search "Different By: 1"); Watch sends it to RAM Watch; with
#                        COLOUR ("R G B", the GBA program) Add Cheat holds it at 0x3DEF, which
#                        the program paints in COLOUR; RAM Watch saves the list as a .wch; after Exit and a new start, RAM Watch reloads it from its recent
#                        list and its value moves with every frame; with the list changed, Exit
#                        asks "Save Changes?" and Cancel keeps the program running
#   ram_cheats_test.sh cheats ZUB ROM  (the GBA program that paints its counter as a colour) a
#                        CodeBreaker code pasted into Cheats > View Cheat List > CodeBreaker...
#                        holds the counter, and the picture, at its value; its check box
#                        switches it off and on in the running game; Save Cheat List, Exit, a
#                        new start and Load Cheat List bring it back
#   ram_cheats_test.sh gamegenie ZUB ROM  (the Game Boy program that takes its palette from
#                        ROM byte 0x0800) Add GameGenie... in the cheat list turns white black
#   ram_cheats_test.sh blend ZUB ROM  (ROM: the GBA program with its moving and flickering
#                        bars) Options > Pixel Filter > Interframe Blending > Smart mixes the
#                        flickering bar's colours, which None leaves pure, and leaves the
#                        moving bar and the still part of the picture as None shows them
#   ram_cheats_test.sh cheatsearch ZUB ROM COLOUR  (the GBA program) Cheats > Old Cheat
#                        Search... (modeless) narrows the counter to one candidate (paused:
#                        16 bits, Old value, Greater than, updating the values; Start, then a
#                        frame advanced before each Search), and its Add cheat holds the
#                        counter at 0x3DEF, which the program paints in COLOUR
# ZUB_WINDOW_SHOTS=folder keeps the screenshots.
set -u
mode=$1 zub=$2 rom=$3
work=$(mktemp -d)
trap 'kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT
pid=
cp "$zub" "$work/zub"
cp "$rom" "$work/"
rom=$work/$(basename "$rom")
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"

fail() { echo "FAILED: $1"; shot "failure_$mode"; exit 1; }
shot() { [ -n "${ZUB_WINDOW_SHOTS:-}" ] && import -window root "$ZUB_WINDOW_SHOTS/$1.png"; true; }
# The program's visible window whose title matches $1 (waits up to 15 s).
window() {
  local w
  for try in $(seq 75); do
    w=$(xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.2
  done
}
# Waits up to 10 s for no window titled $1.
gone() {
  for try in $(seq 50); do
    [ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.2
  done
  return 1
}
# Waits up to 15 s for the program to end; fails unless it ended with status 0.
ended() {
  timeout 15 tail --pid=$pid -f /dev/null || fail "$1 did not end the program"
  wait $pid
  local status=$?
  [ $status = 0 ] || fail "the program ended with status $status after $1"
}
# The first visible window of the program other than the main window (waits up to 15 s).
dialog() {
  local w
  for try in $(seq 75); do
    w=$(xdotool search --all --onlyvisible --pid "$pid" --name . 2>/dev/null | grep -vx "$main" | head -1)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.2
  done
}
# The colour of pixel (X, Y) of window $1 as "R G B".
colour() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "1x1+$((X + $2))+$((Y + $3))" +repage -depth 8 rgb:- | od -An -tu1 |
    awk '{ print $1, $2, $3 }'
}
# The counter block of the GBA program: "held R G B" when it stands still for half a
# second, "moving" when it changes. The main window gets the focus first: with no window
# manager here nothing gives it back when a dialog closes, and the game pauses without it.
block() {
  local a b
  focus "$main"
  a=$(colour "$main" 8 33); sleep 0.5; b=$(colour "$main" 8 33)
  if [ "$a" = "$b" ]; then echo "held $a"; else echo moving; fi
}
title() { xdotool getwindowname "$1"; }
focus() { xdotool windowfocus --sync "$1"; sleep 0.3; }
start() {
  ./zub "$rom" -videoScale 2 > zub.log 2>&1 &
  pid=$!
  main=$(window '^Zub - ')
  [ -n "$main" ] || fail "no main window"
  sleep 2
}
# A click at (X, Y) inside window $1. The positions below are those of the controls as the
# dialogs lay them out with the toolkit's default theme and fonts (screenshots show them).
click() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
  sleep 0.4
}
# The picture of the region WxH+X+Y of window $1, as text of its pixels.
region() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "$2x$3+$((X + $4))+$((Y + $5))" +repage -depth 8 rgb:- | md5sum
}
# The add-cheat dialog that the click before opened: the counter's value typed in (0x3DEF,
# as the searches show it), a shot $1 of it, and OK.
add_counter_cheat() {
  add=$(window '^Add cheat$')
  [ -n "$add" ] || fail "Add Cheat opened no add-cheat dialog"
  focus "$add"; xdotool type 15855
  shot "$1"
  click "$add" 240 244 # OK
  gone '^Add cheat$' || fail "OK left the add-cheat dialog open"
}

case $mode in
search)
  address=$4
  start
  focus "$main"
  xdotool key alt+c; sleep 0.6; xdotool key r
  search=$(window '^ RAM Search')
  [ -n "$search" ] || fail "Cheats > RAM Search opened no window"
  echo "opened: $(title "$search")"
  # The window as built: 2 bytes, Previous Value, Different By 1.
  click "$search" 476 498
  click "$search" 219 347
  click "$search" 19 505
  xdotool type 1; sleep 0.3
  focus "$main"; xdotool key ctrl+p; sleep 0.5 # Pause
  focus "$search"; click "$search" 545 60     # Reset
  focus "$main"; xdotool key ctrl+n; sleep 0.5 # Frame Advance
  focus "$search"; click "$search" 545 22     # Search
  shot search_narrowed
  echo "searched: $(title "$search")"
  [ "$(title "$search")" = " RAM Search - 1 Possibility (1 Region)" ] ||
    fail "the search did not narrow the counter to one candidate"
  click "$search" 40 41   # the candidate's row
  click "$search" 545 222 # Watch
  prompt=$(window '^Input Prompt$')
  [ -n "$prompt" ] || fail "Watch asked for no name"
  focus "$prompt"; xdotool type counter; xdotool key Return
  watch=$(window '^ RAM Watch')
  [ -n "$watch" ] || fail "Watch opened no RAM Watch window"
  # GBA: Add Cheat, the add-cheat dialog for the candidate in the search's size and format.
  # (A Game Boy cheat is GameShark codes, one byte written per frame in turn: it cannot hold
  # a counter the game moves every frame.)
  colour=${5:-}
  if [ -n "$colour" ]; then
    focus "$search"; click "$search" 545 260
    add_counter_cheat search_add_cheat
  fi
  focus "$search"; xdotool key Escape
  gone '^ RAM Search' || fail "Escape left RAM Search open"
  if [ -n "$colour" ]; then
    # Running again, the cheat holds the counter, and the watch shows it still.
    focus "$main"; xdotool key ctrl+p; sleep 0.5
    a=$(region "$watch" 70 22 80 56); sleep 0.5
    [ "$(region "$watch" 70 22 80 56)" = "$a" ] ||
      fail "the cheat from RAM Search does not hold the counter"
    held=$(block)
    echo "with the cheat from RAM Search: $held"
    [ "$held" = "held $colour" ] || fail "the cheat from RAM Search does not write 0x3DEF in 16 bits"
    focus "$main"; xdotool key ctrl+p; sleep 0.5
  fi
  focus "$watch"; xdotool key ctrl+s
  save=$(window '^Save Watches$')
  [ -n "$save" ] || fail "Ctrl+S in RAM Watch opened no file dialog"
  shot search_save_dialog
  focus "$save"; xdotool key ctrl+a; xdotool type "$work/list.wch"; xdotool key Return
  gone '^Save Watches$' || fail "the file dialog stayed open"
  grep -q "	$address	w	s	0	counter" list.wch || { cat -A list.wch; fail "the saved list lacks the counter"; }
  shot search_watched
  focus "$main"; xdotool key ctrl+x # Exit: the list is saved, so no question
  ended Exit
  grep -q "^recentWatch1=$work/list.wch" zub.ini || fail "the list is not the first recent one"

  start
  focus "$main"
  xdotool key alt+c; sleep 0.6; xdotool key w
  watch=$(window '^ RAM Watch')
  [ -n "$watch" ] || fail "Cheats > RAM Watch opened no window"
  empty=$(region "$watch" 290 22 6 56)
  focus "$watch"; xdotool key alt+f; sleep 0.6; xdotool key r; sleep 0.6
  shot search_recent_menu
  xdotool key Return; sleep 1
  shot search_reloaded
  [ "$(region "$watch" 290 22 6 56)" != "$empty" ] || fail "the recent list put no watch in the list"
  # Paused, the value moves with each frame advanced and stands still between them.
  focus "$main"; xdotool key ctrl+p; sleep 0.5
  a=$(region "$watch" 70 22 80 56); sleep 0.5
  b=$(region "$watch" 70 22 80 56)
  focus "$main"; xdotool key ctrl+n; sleep 0.5
  c=$(region "$watch" 70 22 80 56)
  focus "$main"; xdotool key ctrl+n; sleep 0.5
  d=$(region "$watch" 70 22 80 56)
  [ "$a" = "$b" ] || fail "the watch value moved while paused"
  [ "$b" != "$c" ] && [ "$c" != "$d" ] || fail "the watch value did not follow each frame"
  focus "$main"; xdotool key ctrl+p; sleep 0.5

  # A changed list: Exit asks, and Cancel keeps the program running.
  focus "$watch"; click "$watch" 362 237 # Separator
  focus "$main"; xdotool key ctrl+x
  question=$(window '^Ram Watch$')
  [ -n "$question" ] || fail "Exit with a changed list asked nothing"
  shot search_save_changes
  focus "$question"; xdotool key Escape
  gone '^Ram Watch$' || fail "Cancel left the question open"
  sleep 1
  kill -0 $pid 2>/dev/null || fail "Cancel let the program end"
  focus "$main" # no window manager here gives the focus back
  e=$(region "$watch" 70 22 80 56); sleep 0.5
  f=$(region "$watch" 70 22 80 56)
  [ "$e" != "$f" ] || fail "the game stopped after Cancel"
  # No: the program ends without saving.
  focus "$main"; xdotool key ctrl+x
  question=$(window '^Ram Watch$')
  [ -n "$question" ] || fail "the second Exit asked nothing"
  focus "$question"; xdotool key alt+n
  ended "Save Changes? No"
  [ "$(grep -c . list.wch)" = 2 ] || fail "No changed the saved list"
  ;;
cheatsearch)
  colour=$4
  start
  [ "$(block)" = moving ] || fail "the counter block does not move"
  focus "$main"; xdotool key ctrl+p; sleep 0.5 # Pause
  xdotool key alt+c; sleep 0.6; xdotool key c
  search=$(dialog)
  [ -n "$search" ] || fail "Cheats > Old Cheat Search... opened no window"
  name=$(title "$search")
  echo "opened: $name"
  # The choices by their mnemonics: 16 bits, Old value, Greater than, Unsigned, updating
  # the old values after each search; then Start.
  focus "$search"
  for k in 1 d g u p; do xdotool key "alt+$k"; sleep 0.3; done
  click "$search" 50 471 # Start
  shot cheatsearch_started
  # Each search after a frame: only the counter grows (the block and the bar are in video
  # memory, outside the search). An empty second row means one candidate is left.
  for round in 1 2 3; do
    focus "$main"; xdotool key ctrl+n; sleep 0.5 # Frame Advance
    focus "$search"; click "$search" 138 471 # Search
    [ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name . | grep -vx "$main" | grep -vx "$search")" ] ||
      fail "search $round opened a message"
  done
  shot cheatsearch_narrowed
  first=$(region "$search" 300 12 8 39); second=$(region "$search" 300 12 8 57)
  empty=$(region "$search" 300 12 8 180)
  [ "$first" != "$empty" ] || fail "the search left no candidate"
  [ "$second" = "$empty" ] || fail "the search left more than one candidate"
  click "$search" 60 45 # the candidate's row
  click "$search" 235 471 # Add cheat
  add_counter_cheat cheatsearch_add_cheat
  focus "$search"; xdotool key Escape
  gone "^$name\$" || fail "Escape left the cheat search open"
  focus "$main"; xdotool key ctrl+p; sleep 0.5 # running again
  held=$(block)
  echo "with the cheat from the cheat search: $held"
  shot cheatsearch_held
  [ "$held" = "held $colour" ] || fail "the cheat from the cheat search does not hold the counter at 0x3DEF"
  focus "$main"; xdotool key ctrl+x
  ended Exit
  ;;
cheats)
  start
  [ "$(block)" = moving ] || fail "the counter block does not move"
  focus "$main"; xdotool key alt+c; sleep 0.6; xdotool key v
  list=$(window '^Cheat list$')
  [ -n "$list" ] || fail "Cheats > View Cheat List opened no list"
  click "$list" 500 138 # CodeBreaker...
  entry=$(window '^Add CodeBreaker')
  [ -n "$entry" ] || fail "CodeBreaker... opened no code entry"
  # The code pasted: cut from the description box to the clipboard, pasted into the codes.
  focus "$entry"
  xdotool type '83000010 01F0'; xdotool key ctrl+a ctrl+x Tab ctrl+v shift+Tab; xdotool type green
  shot cheats_codebreaker_entry
  click "$entry" 273 285 # OK
  gone '^Add CodeBreaker' || fail "OK left the code entry open"
  shot cheats_list_with_code
  click "$list" 509 387 # OK
  gone '^Cheat list$' || fail "OK left the cheat list open"
  # 0x01F0 painted doubled: 0x03E0, full green.
  held=$(block)
  echo "with the code: $held"
  [ "$held" = "held 0 255 0" ] || fail "the CodeBreaker code does not hold the counter at 0x01F0"
  shot cheats_code_on
  # The check box off, then on again, with the game running between.
  for want in moving "held 0 255 0"; do
    focus "$main"; xdotool key alt+c; sleep 0.6; xdotool key v
    list=$(window '^Cheat list$')
    [ -n "$list" ] || fail "the cheat list did not open again"
    click "$list" 23 45 # the row's check box
    shot "cheats_box_${want%% *}"
    click "$list" 509 387
    gone '^Cheat list$' || fail "OK left the cheat list open"
    now=$(block)
    echo "after the check box: $now"
    [ "$now" = "$want" ] || fail "the check box did not switch the code ($now, not $want)"
  done
  focus "$main"; xdotool key alt+c; sleep 0.6; xdotool key s
  save=$(dialog)
  [ -n "$save" ] || fail "Save Cheat List opened no file dialog"
  focus "$save"; xdotool key ctrl+a; xdotool type "$work/list.clt"; xdotool key Return
  for try in $(seq 50); do [ -s list.clt ] && break; sleep 0.2; done
  [ -s list.clt ] || fail "no cheat list written"
  focus "$main"; xdotool key ctrl+x
  ended Exit
  start
  [ "$(block)" = moving ] || fail "a new start holds the counter before the list is loaded"
  focus "$main"; xdotool key alt+c; sleep 0.6; xdotool key l
  load=$(dialog)
  [ -n "$load" ] || fail "Load Cheat List opened no file dialog"
  # The location box completes names as they are typed: Return once it has settled.
  focus "$load"; xdotool key ctrl+l; xdotool type "$work/list.clt"; sleep 1; xdotool key Return
  gone "^$(title "$load")\$" || fail "the file dialog stayed open"
  now=$(block)
  echo "after loading the saved list: $now"
  [ "$now" = "held 0 255 0" ] || fail "the loaded list does not hold the counter"
  focus "$main"; xdotool key ctrl+x
  ended Exit
  ;;
gamegenie)
  # The Game Boy program's ROM byte, and so its palette, replaced.
  start
  [ "$(colour "$main" 80 90)" = "255 255 255" ] || fail "the Game Boy program is not white"
  focus "$main"; xdotool key alt+c; sleep 0.6; xdotool key v
  list=$(dialog)
  [ -n "$list" ] || fail "Cheats > View Cheat List opened no Game Boy list"
  focus "$list"; xdotool key alt+g # Add GameGenie...
  entry=$(window '^Add GameGenie')
  [ -n "$entry" ] || fail "Add GameGenie... opened no code entry"
  focus "$entry"; xdotool type black; xdotool key Tab; xdotool type 'FF8-00F'
  shot cheats_game_genie_entry
  xdotool key Tab Tab Return
  sleep 1
  focus "$list"; xdotool key Escape
  focus "$main"; sleep 1
  shot cheats_game_genie_on
  now=$(colour "$main" 80 90)
  echo "with the Game Genie code: $now"
  [ "$now" = "0 0 0" ] || fail "the Game Genie code did not change the picture"
  focus "$main"; xdotool key ctrl+x
  ended Exit
  ;;
blend)
  # Pixels of the bar's lines (the game's lines 100-139 at 2x) that are neither the blue
  # ground nor the white bar, and a digest of the still lines 20-99.
  mixed() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$main")"
    import -window root -crop "480x80+$X+$((Y + 225))" +repage -depth 8 "$1"
    convert "$1" txt:- | sed -n 's/^[0-9]*,[0-9]*: (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' |
      awk '!(($1 < 8 && $2 < 8 && $3 > 247) || ($1 > 247 && $2 > 247 && $3 > 247)) { n++ }
           END { print n + 0 }'
  }
  still() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$main")"
    import -window root -crop "480x160+$X+$((Y + 65))" +repage -depth 8 rgb:- | md5sum
  }
  blender() { # $1: the item's mnemonic in Interframe Blending
    focus "$main"
    xdotool key alt+o; sleep 0.7; xdotool key f; sleep 0.7; xdotool key i; sleep 0.7
    xdotool key "$1"; sleep 1
    focus "$main"
  }
  start
  blender n
  plain=$(mixed none.png); plain_still=$(still)
  shot blend_none
  blender s
  smart=$(mixed smart.png); smart_still=$(still)
  shot blend_smart
  blender n
  again=$(mixed none_again.png)
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp none.png smart.png none_again.png "$ZUB_WINDOW_SHOTS/"
  echo "mixed pixels on the bar's lines: None $plain, Smart $smart, None again $again"
  [ "$plain" = 0 ] && [ "$again" = 0 ] || fail "None mixes colours"
  # Smart mixes what flickers (columns 200-207: 16 x 80 pixels here) and nothing else.
  [ "$smart" = 1280 ] || fail "Smart blending mixed $smart pixels, not the flickering 1280"
  [ "$plain_still" = "$smart_still" ] || fail "Smart blending changed the still part of the picture"
  focus "$main"; xdotool key ctrl+x
  ended Exit
  grep -q '^ifbType=0' zub.ini || fail "None is not the stored blender"
  ;;
*)
  echo "unknown mode $mode"; exit 2
  ;;
esac
echo "$mode: ok"
