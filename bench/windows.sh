#!/usr/bin/env bash
# vekunace.exe under Wine against the Linux vekunace: `t` of one 256 MiB
# entry (bench_gendata's text or binary, mkace --level fast), CPU time
# (user + sys of the whole process, /usr/bin/time), the median of RUNS runs
# after one warm-up. Wine's own start is measured apart
# (`vekunace.exe --version`) and included in the Windows figures.
#
#   bench/windows.sh [BUILD_DIR]   (RUNS=5, WORK=/dev/shm/vek-windows-bench,
#                                   KEEP=1 keeps the inputs)
# BUILD_DIR is the Linux build; scripts/test-windows.sh builds the Windows
# targets in BUILD_DIR/windows-x86_64 and BUILD_DIR/windows-i686.
set -euo pipefail
build=$(realpath "${1:-build}")
V="$build/tools/vekunace/vekunace"
M="$build/tools/mkace/mkace"
G="$build/bench/decoder/bench_gendata"
runs=${RUNS:-5}
work=${WORK:-/dev/shm/vek-windows-bench}
size=$((256 << 20))
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$work"
cd "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

# The entries (bench_gendata's deterministic text and binary), made once.
for name in binary text; do
  [ -f "$name.ace" ] && continue
  mkdir -p "$name"
  "$G" $name $size "$name/$name.bin"
  "$M" --level fast "$name.ace" "$name" > /dev/null
  rm -rf "$name"
done

# CPU seconds (user + sys) of one run of the command.
cpu() {
  /usr/bin/time -f '%U %S' -o time.txt "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  awk '{ printf "%.3f\n", $1 + $2 }' time.txt
}
# The median CPU seconds of RUNS runs after a warm-up.
median() {
  cpu "$@" > /dev/null
  for _ in $(seq "$runs"); do cpu "$@"; done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

printf '| entry | Linux | win64 | win64 / Linux | win32 | win32 / Linux |\n|---|---:|---:|---:|---:|---:|\n'
# The loader of each target run directly: `wine` starting a 64-bit program
# hands it to a process of its own, whose time the parent's would not count.
declare -A loader start
loader[x86_64]=/usr/lib/wine/wine64
loader[i686]=/usr/lib/wine/wine
for target in x86_64 i686; do
  exe="$build/windows-$target/bin/vekunace.exe"
  [ -x "$exe" ] || { echo "no $exe: run scripts/test-windows.sh first" >&2; exit 1; }
  [ -x "${loader[$target]}" ] || loader[$target]=wine
  export WINEPREFIX="$build/windows-$target/wineprefix"
  # A server kept running, so that no run pays for starting it.
  wineserver -p 2>/dev/null || true
  start[$target]=$(median "${loader[$target]}" "$exe" --version)
done
for name in binary text; do
  linux=$(median "$V" t "$name.ace")
  row="| $name 256 MiB, lz77 fast | $linux"
  for target in x86_64 i686; do
    export WINEPREFIX="$build/windows-$target/wineprefix"
    win=$(median "${loader[$target]}" "$build/windows-$target/bin/vekunace.exe" t "$name.ace")
    row="$row | $win | $(awk -v a="$win" -v b="$linux" 'BEGIN { printf "%.2f", a / b }')"
  done
  echo "$row |"
done
echo "| Wine's start (--version) | | ${start[x86_64]} | | ${start[i686]} | |"
for target in x86_64 i686; do
  WINEPREFIX="$build/windows-$target/wineprefix" wineserver -k 2>/dev/null || true
done
