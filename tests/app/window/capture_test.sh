#!/bin/bash
# The window's recordings, under the X server xvfb-run started; the program is copied into
# a fresh folder, so its "zub.ini" and recordings land there.
#   capture_test.sh wav ZUB ROM       -outputWAV with -quitAfter 300 writes 300 frames' sound
#   capture_test.sh avi ZUB ROM       -outputAVI asks for the file and the compressor (ffv1):
#                                     300 frames of 240x160 video with their sound
#   capture_test.sh videolog ZUB ROM  -videoLog FILE -logToFile streams the logo second and
#                                     every frame of the run into FILE
#   capture_test.sh hidemenu ZUB ROM  -hideMenu starts without the menu bar
#   capture_test.sh gdb ZUB ROM       Wait For Connection (a stored key) while ROM runs: its
#                                     battery is written, gdb-multiarch reads registers,
#                                     steps, stops at a breakpoint, continues, is stopped by
#                                     Break Into GDB (another key) and detaches
# ZUB_WINDOW_SHOTS=folder keeps the screenshots the tests take.
set -u
mode=$1 zub=$2 rom=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zub" "$work/zub"
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"

fail() {
  echo "FAILED: $*"
  exit 1
}

shot() {
  if [ -n "${ZUB_WINDOW_SHOTS:-}" ]; then
    mkdir -p "$ZUB_WINDOW_SHOTS"
    import -window root "$ZUB_WINDOW_SHOTS/capture-$1.png"
  fi
}

# Waits up to 10 s for a window named $1 and gives it the focus (there is no window manager).
focus_window() {
  local w=""
  for _ in $(seq 1 20); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
    [ -n "$w" ] && break
    sleep 0.5
  done
  [ -n "$w" ] || fail "no window \"$1\""
  xdotool windowfocus "$w"
  sleep 0.5
}

# Waits for the program to end by itself.
wait_end() {
  for _ in $(seq 1 120); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$1" 2>/dev/null; then
    kill "$1"
    fail "the program did not end"
  fi
  wait "$1"
}

# Seconds of emulated time in 300 GBA frames (280896 clocks each at 16777216 Hz).
emulated=$(echo "300 * 280896 / 16777216" | bc -l)

near() { # near A B TOLERANCE
  echo "define abs(x) { if (x < 0) return -x; return x; }; abs($1 - $2) <= $3" | bc -l | grep -q 1
}

case $mode in
wav)
  ./zub "$rom" -outputWAV "$work/out.wav" -quitAfter 300 >log.txt 2>&1 || fail "status $?"
  seconds=$(ffprobe -v error -show_entries stream=duration -of csv=p=0 out.wav)
  # The run's sound and the blocks on their way when the program ended.
  near "$seconds" "$emulated" 0.05 || fail "$seconds s of sound for $emulated s"
  ;;
avi)
  ./zub "$rom" -outputAVI -quitAfter 300 >log.txt 2>&1 &
  pid=$!
  focus_window "Select AVI file name"
  shot file
  xdotool key ctrl+a; xdotool type "$work/out.avi"; xdotool key Return
  focus_window "Video Compression"
  shot codec
  xdotool key Down; sleep 0.3; xdotool key Return # ffv1, after Uncompressed
  wait_end $pid
  probe=$(ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,nb_read_frames,duration,sample_rate -of compact out.avi)
  echo "$probe"
  echo "$probe" | grep -q "codec_name=ffv1|width=240|height=160" || fail "video stream"
  frames=$(echo "$probe" | sed -n 's/.*ffv1.*nb_read_frames=\([0-9]*\).*/\1/p')
  [ "$frames" -ge 300 ] && [ "$frames" -le 302 ] || fail "$frames frames"
  video=$(echo "$probe" | sed -n 's/.*ffv1.*duration=\([0-9.]*\).*/\1/p')
  samples=$(ffprobe -v error -select_streams a -show_entries stream=nb_frames -of csv=p=0 out.avi)
  rate=$(echo "$probe" | sed -n 's/.*pcm_s16le.*sample_rate=\([0-9]*\).*/\1/p')
  audio=$(echo "$samples / $rate" | bc -l)
  # Sound and picture together: within about a frame.
  near "$audio" "$video" 0.02 || fail "audio $audio s, video $video s"
  ;;
videolog)
  ./zub "$rom" -videoLog "$work/log.avi" -logToFile -quitAfter 120 >log.txt 2>&1 || fail "status $?"
  # The stream's raw RGB565 format is the external encoder's: ffprobe counts its chunks.
  frames=$(ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets -of csv=p=0 log.avi)
  # The logo second, then the run's frames.
  [ "$frames" -ge 180 ] && [ "$frames" -le 182 ] || fail "$frames frames"
  ;;
hidemenu)
  ./zub "$rom" -hideMenu >log.txt 2>&1 &
  pid=$!
  focus_window "Zub - v24.4"
  sleep 2
  shot hidemenu
  w=$(xdotool search --onlyvisible --name "Zub - v24.4" | tail -1)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  kill $pid; wait $pid
  # The 1x window is the game's 240x160 picture and nothing above it.
  [ "$HEIGHT" -eq 160 ] || fail "window height $HEIGHT"
  ;;
gdb)
  port=$((40000 + RANDOM % 20000))
  # Stored keys: F9 Wait For Connection, F8 Break Into GDB (group 1 << 16 | id, binding
  # 2 << 24 | 1 << 16 | key), then the byte sum.
  body="D89C010078000102DB9C010077000102"
  sum=0
  for ((i = 0; i < ${#body}; i += 2)); do sum=$((sum + 16#${body:i:2})); done
  printf '[preferences]\nkeyboardCount=16\nkeyboard=%s%02X\n' "$body" $((sum & 255)) >zub.ini
  ./zub "$rom" >log.txt 2>&1 &
  pid=$!
  focus_window "^Zub"
  sleep 2
  xdotool key F9
  focus_window "GDB connection"
  shot gdbport
  xdotool type "$port"; xdotool key Return
  focus_window "Waiting"
  shot gdbwaiting
  timeout 60 gdb-multiarch -batch -ex "set architecture arm" -ex "target remote 127.0.0.1:$port" \
    -ex "info registers pc" -ex "stepi" -ex "break *0x08000010" -ex "continue" \
    -ex "info registers pc" -ex "delete" -ex "continue" -ex "info registers cpsr" \
    -ex "detach" >gdb.txt 2>&1 &
  gdb=$!
  sleep 4
  focus_window "^Zub"
  xdotool key F8
  wait $gdb || fail "gdb: $(cat gdb.txt)"
  kill $pid; wait $pid
  cat gdb.txt
  grep -q "^pc.*0x8000000" gdb.txt || fail "no registers at the start"
  grep -q "^pc.*0x8000010" gdb.txt || fail "the breakpoint did not stop"
  grep -q "SIGINT" gdb.txt || fail "Break Into GDB did not stop the game"
  grep -q "detached" gdb.txt || fail "no detach"
  [ -s battery/*.sav ] || fail "the running game's battery was not written"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "passed: $mode"
