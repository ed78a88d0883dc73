#!/bin/bash
# Checks that two zub-headless builds emulate identically: every ROM of the shared test suites
# and homebrew games runs FRAMES frames in both with the same held keys, and the per-frame
# digests (screen, work RAM, sound) and the final save states must match byte for byte. Each
# build then loads the other's state from the middle of the run and must go on as the build
# that saved it did. Prints one line per ROM that differs and a summary; exits 1 on a difference.
#   usage: tools/digest_compare.sh OLD_ZUB_HEADLESS NEW_ZUB_HEADLESS [FRAMES] [ROM...]
set -uo pipefail
old=$(realpath "$1") new=$(realpath "$2") frames=${3:-1200}
shift $(($# < 3 ? $# : 3))
root=$(cd "$(dirname "$0")/../../shared/testroms" && pwd)
roms=("$@")
if [ ${#roms[@]} -eq 0 ]; then
    mapfile -t roms < <(find "$root/gb" "$root/gba" "$root/homebrew" -type f \
        \( -name '*.gb' -o -name '*.gbc' -o -name '*.gba' \) | sort)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
half=$((frames / 2))
# Keys that make games leave their title screens and move: Start, A, directions, B.
holds=(--hold "90-100:0x8" --hold "200-210:0x8" --hold "260-300:0x1" --hold "300-700:0x10"
       --hold "700-900:0x41" --hold "900-1100:0xa0" --hold "1100-100000:0x12")

one() { # rom index -> prints a line when the builds differ
    local rom=$1 i=$2 d=$work/$2 bin tag
    mkdir -p "$d"
    for tag in old new; do
        bin=$old && [ $tag = new ] && bin=$new
        timeout 600 "$bin" --quiet --frames "$half" "${holds[@]}" --save-state "$d/$tag.half" \
            --frame-digests "$d/$tag.d1" "$rom" >/dev/null 2>&1
        echo $? >"$d/$tag.rc"
        timeout 600 "$bin" --quiet --frames "$half" "${holds[@]}" --load-state "$d/$tag.half" \
            --save-state "$d/$tag.end" --frame-digests "$d/$tag.d2" "$rom" >/dev/null 2>&1
    done
    local why=()
    cmp -s "$d/old.rc" "$d/new.rc" || why+=("exit code")
    cmp -s "$d/old.d1" "$d/new.d1" || why+=("digests $(diff "$d/old.d1" "$d/new.d1" |
        awk '/^</ { print "from frame " $2; exit }')")
    cmp -s "$d/old.half" "$d/new.half" || why+=("state at frame $half")
    cmp -s "$d/old.d2" "$d/new.d2" || why+=("digests after loading")
    cmp -s "$d/old.end" "$d/new.end" || why+=("final state")
    # Each build goes on from the other's state as from its own.
    if [ -s "$d/old.half" ] && [ -s "$d/new.half" ]; then
        timeout 600 "$new" --quiet --frames "$half" "${holds[@]}" --load-state "$d/old.half" \
            --frame-digests "$d/cross.new" "$rom" >/dev/null 2>&1
        timeout 600 "$old" --quiet --frames "$half" "${holds[@]}" --load-state "$d/new.half" \
            --frame-digests "$d/cross.old" "$rom" >/dev/null 2>&1
        cmp -s "$d/cross.new" "$d/old.d2" || why+=("new build from the old state")
        cmp -s "$d/cross.old" "$d/new.d2" || why+=("old build from the new state")
    fi
    if [ ${#why[@]} -gt 0 ]; then
        local IFS=';'
        echo "DIFFERS ${rom#"$root"/}: ${why[*]}"
    fi
    rm -rf "$d"
}
export -f one
export old new frames half work root
export holds_text="${holds[*]}"

i=0
for rom in "${roms[@]}"; do
    printf '%s\0%s\0' "$rom" "$i"
    i=$((i + 1))
done | xargs -0 -n 2 -P "${JOBS:-$(nproc)}" bash -c \
    'holds=($holds_text); one "$1" "$2"' _ | tee "$work/report"
n=$(grep -c '^DIFFERS' "$work/report")
echo "${#roms[@]} ROMs, $frames frames each: $n differ"
[ "$n" -eq 0 ]
