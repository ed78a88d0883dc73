#!/bin/bash
# A long window session as a player has one, to see that the program's work per frame does not
# grow with time: the game runs at normal speed with keys held in turn, a movie is recorded over
# the first half through Tools > Movie and played back over the second half. Every minute it
# prints the program's CPU seconds over that minute (at full speed a minute is 3600 frames,
# so this is CPU per frame times 3600); at the end, the last minute against the first.
# Run it under its own X server:
#   xvfb-run -a -s "-screen 0 1024x768x24" tools/long_session.sh ZUB ROM [MINUTES=30] [METHOD]
# METHOD is the render method stored before the start (0 device context, 1 surface, 2 GL 3D
# rules, 3 OpenGL; default the program's own). Exits 1 when the last minute costs over 10% more
# than the first, or the game stops running at full speed.
set -u
zub=$(realpath "$1") rom=$(realpath "$2") minutes=${3:-30} method=${4:-}
work=$(mktemp -d)
trap 'kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT
cp "$zub" "$work/zub" # settings and movies live beside the program
cd "$work"
export SDL_AUDIODRIVER=dummy TMPDIR="$work"
{
    echo '[preferences]'
    [ -n "$method" ] && echo "renderMethod=$method"
} >zub.ini

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
# Tools > Movie items, reached with the pointer as the movie window test does.
menu() {
    xdotool mousemove 190 12 click 1; sleep 0.8
    xdotool mousemove 217 87; sleep 0.3; xdotool mousemove 230 88; sleep 1.2
    xdotool mousemove 460 87; sleep 0.3; xdotool mousemove 480 "$1"; sleep 0.3
    xdotool click 1; sleep 1.5
}
wait_dialog() {
    for try in $(seq 20); do xdotool search --name "$1" >/dev/null && return 0; sleep 0.5; done
    echo "no $1 dialog"
    exit 1
}
# One minute of play: keys held in turn (the movie records them), then the minute's CPU.
keys=(Right Down z Left Up x Return)
play_minute() {
    local start=$(cpu_ticks) k
    for second in $(seq 0 5 55); do
        k=${keys[$(((second / 5 + $1) % ${#keys[@]}))]}
        xdotool keydown "$k"; sleep 4.5; xdotool keyup "$k"; sleep 0.5
    done
    kill -0 $pid 2>/dev/null || { echo "the program ended"; exit 1; }
    echo $(($(cpu_ticks) - start))
}

./zub "$rom" -videoScale 2 &
pid=$!
sleep 8
menu 137
wait_dialog "Record Movie"
xdotool key Return mousemove 240 200; sleep 3
record_start=$(date +%s)
half=$((minutes / 2))
declare -a per_minute
for m in $(seq 1 "$minutes"); do
    if [ "$m" = $((half + 1)) ]; then
        menu 187 # Stop Movie
        movie=movies/$(basename "${rom%.*}").zuf
        [ -f "$movie" ] || { echo "no movie $movie"; exit 1; }
        record_seconds=$(($(date +%s) - record_start))
        offset=$(od -An -tu4 -j60 -N4 "$movie" | tr -d ' ')
        frames=$((($(stat -c %s "$movie") - offset) / 2))
        echo "movie: $frames frames in $record_seconds s"
        menu 87 # Play Movie
        wait_dialog "Play Movie"
        xdotool key Return mousemove 240 200; sleep 2
    fi
    t=$(play_minute "$m")
    per_minute[$m]=$t
    echo "minute $m: $(awk -v t="$t" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }') CPU s"
done
first=${per_minute[1]} last=${per_minute[$minutes]}
awk -v a="$first" -v b="$last" -v f="${frames:-0}" -v s="${record_seconds:-1}" 'BEGIN {
    printf "last minute against the first: %.3f; recording ran at %.1f frames a second\n", b / a, f / s
    exit (b > a * 1.10 || f / s < 55) ? 1 : 0 }'
