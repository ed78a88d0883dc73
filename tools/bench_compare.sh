#!/bin/bash
# Compares the speed of two zub-headless builds on the homebrew games of both machines,
# interleaving the runs (old, new, old, ...) so that a changing host load falls on both.
# Prints a Markdown table: frames per CPU second (median of RUNS runs of FRAMES frames,
# Start held from frame 100) and, with CACHEGRIND=1, instructions over 600 frames, which
# the load does not move.
#   usage: tools/bench_compare.sh OLD_ZUB_HEADLESS NEW_ZUB_HEADLESS [RUNS] [FRAMES]
set -euo pipefail
old=$1 new=$2 runs=${3:-7} frames=${4:-3000}
root=$(cd "$(dirname "$0")/../../shared/testroms/homebrew" && pwd)
games=("MeteoRain (GBA)|$root/gba/meteorain-gba-jam-2021/MeteoRain.gba"
       "minicraft (GBA)|$root/gba/minicraft-gba/minicraft.gba"
       "tobutobugirl (GB)|$root/gb/tobutobugirl/tobu.gb"
       "µCity (GBC)|$root/gb/ucity/ucity.gbc")

cpu_seconds() { # binary rom frames -> user+system seconds of one run
    local f
    f=$(mktemp)
    /usr/bin/time -o "$f" -f '%U %S' "$1" --quiet --frames "$3" --hold "100-$3:0x8" "$2" \
        >/dev/null 2>&1
    awk '{ printf "%.4f", $1 + $2 }' "$f"
    rm -f "$f"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
instructions() { # binary rom -> instructions executed over 600 frames
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$1" --quiet \
        --frames 600 --hold 100-600:0x8 "$2" 2>&1 >/dev/null |
        awk '/I *refs:/ { gsub(",", "", $NF); print $NF }'
}

if [ "${CACHEGRIND:-0}" = 1 ]; then
    echo "| game | previous frames/s | this build | ratio | instructions, previous | this build | ratio |"
    echo "|---|---|---|---|---|---|---|"
else
    echo "| game | previous frames/s | this build | ratio |"
    echo "|---|---|---|---|"
fi
for g in "${games[@]}"; do
    name=${g%%|*} rom=${g#*|}
    o=() n=()
    for ((i = 0; i < runs; i++)); do
        o+=("$(cpu_seconds "$old" "$rom" "$frames")")
        n+=("$(cpu_seconds "$new" "$rom" "$frames")")
    done
    of=$(printf '%s\n' "${o[@]}" | median) nf=$(printf '%s\n' "${n[@]}" | median)
    row=$(awk -v f="$frames" -v a="$of" -v b="$nf" -v name="$name" \
        'BEGIN { printf "| %s | %.0f | %.0f | %.2fx |", name, f / a, f / b, a / b }')
    if [ "${CACHEGRIND:-0}" = 1 ]; then
        oi=$(instructions "$old" "$rom") ni=$(instructions "$new" "$rom")
        row+=$(awk -v a="$oi" -v b="$ni" \
            'BEGIN { printf " %.0f M | %.0f M | %.2fx |", a / 1e6, b / 1e6, a / b }')
    fi
    echo "$row"
done
