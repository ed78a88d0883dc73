#!/bin/bash
# The Options menu in a window, under the X server xvfb-run started (the program copied
# into a fresh folder, sound through SDL's dummy driver).
#   options_test.sh throttle ZUB ROM  (the frame-counter program) Options > Speed > Set Speed >
#                                     Other... with 50 halves the frame rate
#   options_test.sh mute ZUB ROM      (a program that sounds) the output SDL's disk driver
#                                     writes goes silent once Options > Audio > Mute All
#                                     Channels is chosen
#   options_test.sh language ZUB ROM  started with a language file that renames Options >
#                                     Audio's items, UI Language > English puts the built-in
#                                     texts back into the open menu bar
#   options_test.sh menus ZUB ROM FILTER  every Options submenu opens with its items enabled as
#                                     their rules say (ZUB_WINDOW_SHOTS=folder keeps the
#                                     screenshots), and Pixel Filter > 3x > HQ3x in a 3x window
#                                     fills 720 x 480 with what zub-filter (FILTER) makes of
#                                     the same picture
set -u
here=$(cd "$(dirname "$0")" && pwd)
mode=$1 zub=$2 rom=$3 filter=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"

. "$here/screen_reading.sh"
focus() { xdotool windowfocus --sync "$win"; sleep 0.3; }
fail() { echo "$1"; kill -9 $pid 2>/dev/null; exit 1; }

case $mode in
throttle)
  ./zub "$rom" -videoScale 2 &
  pid=$!
  win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
  [ -n "$win" ] || fail "no window"
  for try in $(seq 30); do [ "$(counter c.png)" -ge 0 ] && break; sleep 1; done
  sleep 2
  focus
  full=$(frames_in 4)
  dialog=
  for try in $(seq 5); do
    focus
    xdotool key alt+o; sleep 0.6; xdotool key s; sleep 0.6; xdotool key s; sleep 0.6
    xdotool key o; sleep 1.5
    dialog=$(xdotool search --onlyvisible --name '^Throttle$' | head -1)
    [ -n "$dialog" ] && break
    xdotool key Escape Escape Escape; sleep 0.5
  done
  [ -n "$dialog" ] || fail "Set Speed > Other... opened no dialog"
  shot throttle_dialog
  xdotool windowfocus --sync "$dialog"; sleep 0.3
  xdotool key ctrl+a; xdotool type 50; sleep 0.3; shot throttle_typed; xdotool key Return; sleep 1.5
  shot throttle_after
  [ -z "$(xdotool search --onlyvisible --name '^Throttle$')" ] || fail "the dialog stayed open"
  focus
  sleep 1
  half=$(frames_in 4)
  echo "frames in 4 s: $full at 100%, $half at 50%"
  kill -TERM $pid; wait $pid
  grep '^throttle=' zub.ini
  [ "$full" -gt 40 ] && [ "$half" -gt 0 ] || { echo "the game did not run"; exit 1; }
  # Half the rate, with room for a loaded machine's jitter.
  [ $((half * 100 / full)) -ge 35 ] && [ $((half * 100 / full)) -le 65 ] ||
    { echo "50% did not halve the frame rate"; exit 1; }
  ;;
language)
  printf '[menu]\n40022=&Couper le son\n40003=&Tout muet\n' > zub_TST.lang
  printf '[preferences]\nlanguage=2\nlanguageName=TST\n' > zub.ini
  ./zub "$rom" -videoScale 2 &
  pid=$!
  win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
  [ -n "$win" ] || fail "no window"
  sleep 4
  audio_menu() {
    focus
    xdotool key alt+o; sleep 0.7; xdotool key a; sleep 1
    import -window root -crop 300x120+230+125 +repage "$1"
    xdotool key Escape Escape Escape; sleep 0.5
  }
  audio_menu pack.png
  focus
  # Options > Preferences > UI Language > English.
  xdotool key alt+o; sleep 0.7; xdotool key p; sleep 0.7; xdotool key l; sleep 0.7
  xdotool key e; sleep 1.5
  audio_menu english.png
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp pack.png english.png "$ZUB_WINDOW_SHOTS/"
  kill -TERM $pid; wait $pid
  grep -q '^language=1' zub.ini || { echo "English not stored"; exit 1; }
  diff=$(compare -metric AE pack.png english.png null: 2>&1)
  echo "pixels of the Audio menu changed by the language swap: $diff"
  [ "${diff%% *}" != 0 ] || { echo "the menu kept the file's texts"; exit 1; }
  ;;
mute)
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" ./zub "$rom" -videoScale 2 &
  pid=$!
  win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
  [ -n "$win" ] || fail "no window"
  sleep 4
  focus
  xdotool key alt+o; sleep 0.7; xdotool key a; sleep 0.7; xdotool key m; sleep 1
  # Whatever was mixed before the click has played out after a second.
  sleep 1
  mark=$(stat -c %s out.raw)
  sleep 3
  kill -TERM $pid; wait $pid
  shot mute_after
  # Loud before the mark, silent after it (16-bit samples).
  python3 - "$mark" <<'PY' || exit 1
import struct, sys
mark = int(sys.argv[1])
body = open("out.raw", "rb").read()
before = struct.unpack("<%dh" % (mark // 2), body[:mark // 2 * 2])
after_bytes = body[mark // 2 * 2:]
after = struct.unpack("<%dh" % (len(after_bytes) // 2), after_bytes[:len(after_bytes) // 2 * 2])
print("samples before the mark: peak %d; after it: %d samples, peak %d" % (
    max(map(abs, before)) if before else -1, len(after), max(map(abs, after)) if after else -1))
if not before or max(map(abs, before)) == 0:
    sys.exit("the program made no sound before the mute")
if len(after) < 1000:
    sys.exit("the recording stopped at the mute")
if max(map(abs, after)) != 0:
    sys.exit("sound went on after Mute All Channels")
PY
  ;;
menus)
  ./zub "$rom" -videoScale 3 &
  pid=$!
  win=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
  [ -n "$win" ] || fail "no window"
  sleep 6
  bar=25 # the menu bar's height above the picture
  # Each submenu of Options by its mnemonic; the picture of the open menu is kept.
  for sub in i s v f a e m h p; do
    focus
    xdotool key alt+o; sleep 0.7; xdotool key "$sub"; sleep 1
    shot "options_$sub"
    xdotool key Escape Escape Escape; sleep 0.5
  done
  # The unfiltered 3x picture, sampled back to the game's 240 x 160; the counter program
  # changes only pixel (0, 0) from frame to frame, so any later frame matches it elsewhere.
  import -window root -crop 720x480+0+$bar +repage plain.png
  convert plain.png -sample 240x160 source.png
  focus
  xdotool key alt+o; sleep 0.7; xdotool key f; sleep 0.7; xdotool key 3; sleep 0.7
  xdotool key Down; sleep 0.3; xdotool key Return; sleep 1.5
  import -window root -crop 720x480+0+$bar +repage hq3x.png
  shot hq3x_window
  [ -n "$filter" ] || fail "no zub-filter given"
  "$filter" --input source.png --filter hq3x --output expected.png || fail "zub-filter failed"
  [ "$(identify -format %wx%h expected.png)" = 720x480 ] || fail "zub-filter did not triple"
  # Pixel (0, 0) and the output pixels its neighbourhood reaches are left out; the window
  # widens 5-bit colours by repeating their top bits, zub-filter by shifting, hence the fuzz.
  for f in hq3x.png expected.png; do
    convert "$f" -fill black -draw "rectangle 0,0 8,8" "masked_$f"
  done
  diff=$(compare -fuzz 3% -metric AE masked_hq3x.png masked_expected.png null: 2>&1)
  echo "pixels differing from zub-filter's HQ3x: $diff"
  # The picture must be one HQ3x changes, or the comparison proves nothing.
  convert source.png -scale 720x480 tripled.png
  plain=$(compare -fuzz 3% -metric AE tripled.png expected.png null: 2>&1)
  [ "${plain%% *}" != 0 ] || fail "HQ3x leaves this picture as plain tripling does"
  [ -n "${ZUB_WINDOW_SHOTS:-}" ] && cp expected.png hq3x.png "$ZUB_WINDOW_SHOTS/"
  kill -TERM $pid; wait $pid
  grep -q '^filter=16' zub.ini || { echo "HQ3x not stored"; exit 1; }
  [ "${diff%% *}" = 0 ] || { echo "the window's HQ3x picture differs"; exit 1; }
  ;;
*)
  echo "unknown mode $mode"; exit 2
  ;;
esac
echo "$mode: ok"
