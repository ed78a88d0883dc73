#!/bin/bash
# A whole debugger session: gdb-multiarch against zub-headless --gdb on the loopback
# port the runner bound (port 0: a free one), in bounded time.
# Usage: gdb_session.sh ZUB_HEADLESS GDB IMAGE WORKDIR MODE
#   MODE arm: a raw ARM image, no symbols; MODE c: the C fixture's ELF, at source level.
set -u
headless=$1 gdb=$2 rom=$3 work=$4 mode=$5
mkdir -p "$work"
out=$work/headless.out
"$headless" --gdb 0 --frames 30 --quiet --print-registers "$rom" >"$out" 2>"$work/headless.err" &
runner=$!
trap 'kill $runner 2>/dev/null' EXIT
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^gdb: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "zub-headless printed no port"; cat "$out" "$work/headless.err"; exit 1
fi
if [ "$mode" = arm ]; then
  timeout 60 "$gdb" -batch -nx \
    -ex "set osabi none" -ex "set architecture armv4t" \
    -ex "target remote 127.0.0.1:$port" \
    -ex "info registers" \
    -ex "x/4xw 0x08000000" \
    -ex "stepi" -ex "p/x \$pc" \
    -ex "break *0x08000014" \
    -ex "continue" -ex "p/x \$pc" -ex "p \$r0" \
    -ex "continue" -ex "p \$r0" \
    -ex "detach" >"$work/gdb.out" 2>&1
else
  timeout 60 "$gdb" -batch -nx \
    -ex "target remote 127.0.0.1:$port" \
    -ex "break helper" -ex "continue" -ex "bt" \
    -ex "next" -ex "next" -ex "info locals" -ex "finish" \
    -ex "detach" "$rom" >"$work/gdb.out" 2>&1
fi
status=$?
wait $runner
runner_status=$?
trap - EXIT
fail=0
expect() {
  if ! grep -qE "$1" "$work/gdb.out"; then echo "missing in the debugger's output: $1"; fail=1; fi
}
if [ "$mode" = arm ]; then
  expect '^pc +0x8000000 '
  expect '^sp +0x3007f00 '
  expect '^cpsr +0x5f '
  expect '^0x8000000:[[:space:]]+0xe3a00000[[:space:]]+0xe3a01001[[:space:]]+0xe3a02402[[:space:]]+0xe0800001'
  expect '^\$1 = 0x8000004$'
  expect '^Breakpoint 1 at 0x8000014'
  expect '^Breakpoint 1, 0x08000014 in'
  expect '^\$2 = 0x8000014$'
  expect '^\$3 = 1$'
  expect '^\$4 = 3$'
else
  expect '^Breakpoint 1, helper \(x=7\) at .*dwarf_fixture.c:17$'
  expect '^#1 +0x[0-9a-f]+ in main \(\) at .*dwarf_fixture.c:28$'
  expect '^z = 23$'
  expect '^y = 21$'
  expect '^Value returned is \$1 = 23$'
fi
expect 'Inferior 1 \(Remote target\) detached'
if [ $status -ne 0 ] || [ $runner_status -ne 0 ] || [ $fail -ne 0 ]; then
  echo "gdb status $status, zub-headless status $runner_status"
  cat "$work/gdb.out" "$out" "$work/headless.err"
  exit 1
fi
# After the detach the program ran on with its breakpoint removed.
if ! grep -q '^frames=30 ' "$out"; then cat "$out"; exit 1; fi
exit 0
