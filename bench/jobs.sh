#!/usr/bin/env bash
# Measures vekunace as a whole: 20,000 small files of real text extracted
# by `vekunace x -j1` against the same files as one .tar.gz through
# `libdeflate-gunzip -c | tar x` and `tar xzf`; -j scaling (those files and
# 16 entries of 64 MiB of shared libraries, test and extract, -j 1, 2, 4, 8
# and all cores); what the progress line costs on 100,000 tiny entries
# (stderr a terminal under script(1) against stderr to a file). Prints one
# table; each figure is the median wall time of RUNS runs, outputs on tmpfs.
#
#   bench/jobs.sh [BUILD_DIR]     (RUNS=5, WORK=/dev/shm/vekunace-measure)
set -euo pipefail
build=${1:-build}
V=$(realpath "$build/tools/vekunace/vekunace")
M=$(realpath "$build/tools/mkace/mkace")
runs=${RUNS:-5}
work=${WORK:-/dev/shm/vekunace-measure}
mkdir -p "$work"
cd "$work"

# Inputs, made once: each is remade unless its marker says it was finished.
if [ ! -f small.done ]; then
  rm -rf small small.ace small.tar.gz && mkdir small
  i=0
  # find ends on SIGPIPE once head has its 20,000 names, or reports a missing
  # folder: neither is a failure here.
  { find /usr/include /usr/share/doc /usr/lib/python3* /usr/share/perl /usr/share/cmake* \
       -type f -size -64k 2>/dev/null || true; } | head -20000 | while read -r f; do
    i=$((i + 1)); d=small/d$((i / 500)); mkdir -p "$d"; cp "$f" "$d/f$i.txt"
  done
  "$M" --level fast small.ace small >/dev/null
  tar cf - -C small . | libdeflate-gzip -6 -c > small.tar.gz
  touch small.done
fi
if [ ! -f big16.done ]; then
  rm -rf big16 big16.ace && mkdir big16
  find /usr/lib/x86_64-linux-gnu -name '*.so*' -type f -size +1M | sort | xargs cat \
    | head -c $((16 * 64 << 20)) > all.bin
  for k in $(seq 0 15); do
    dd if=all.bin of=big16/p$k.bin bs=1M skip=$((k * 64)) count=64 status=none
    [ -s big16/p$k.bin ] || cp big16/p0.bin big16/p$k.bin
  done
  rm -f all.bin
  "$M" --level fast big16.ace big16 >/dev/null
  touch big16.done
fi
if [ ! -f tiny.done ]; then
  rm -rf tiny tiny.ace && mkdir tiny
  for i in $(seq 0 99); do mkdir tiny/d$i; for j in $(seq 0 999); do printf '%d' $j > tiny/d$i/f$j; done; done
  "$M" --level fast tiny.ace tiny >/dev/null
  touch tiny.done
fi

# median of $runs wall times of "$@" (seconds)
median() {
  local t=()
  for _ in $(seq "$runs"); do
    rm -rf out
    local s e
    s=$(date +%s.%N); "$@" >/dev/null 2>err.txt || { echo "failed: $*" >&2; cat err.txt >&2; }; e=$(date +%s.%N)
    t+=("$(awk "BEGIN { print $e - $s }")")
  done
  printf '%s\n' "${t[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}
# The same under script(1), stderr on its terminal or ($1 = file) in a
# file, so both sides pay for script alike.
tty_median() {
  local where=$1; shift
  local t=() redirect=""
  [ "$where" = file ] && redirect="2>err.txt"
  for _ in $(seq "$runs"); do
    rm -rf out
    local s e
    s=$(date +%s.%N); script -qec "$* >/dev/null $redirect" /dev/null >/dev/null || true; e=$(date +%s.%N)
    t+=("$(awk "BEGIN { print $e - $s }")")
  done
  printf '%s\n' "${t[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

cores=$(nproc)
printf '%-44s %8s %8s\n' "run" "seconds" "ratio"
# 20,000 small files, one process each way; ratio = theirs / ours (above 1:
# ours is faster).
ours=$(median "$V" x -q -j1 -y small.ace out/)
printf '%-44s %8.3f\n' "x -j1 small.ace" "$ours"
ldef=$(median sh -c 'mkdir -p out && libdeflate-gunzip -c small.tar.gz | tar xf - -C out')
printf '%-44s %8.3f %8.2f\n' "libdeflate-gunzip -c small.tar.gz | tar x" "$ldef" \
  "$(awk "BEGIN { print $ldef / $ours }")"
targz=$(median sh -c 'mkdir -p out && tar xzf small.tar.gz -C out')
printf '%-44s %8.3f %8.2f\n' "tar xzf small.tar.gz" "$targz" "$(awk "BEGIN { print $targz / $ours }")"
# -j scaling; ratio = the -j1 time / this one.
for archive in small big16; do
  for verb in t x; do
    base=""
    for j in 1 2 4 8 "$cores"; do
      if [ "$verb" = x ]; then extra=(-y "$archive.ace" out/); else extra=("$archive.ace"); fi
      s=$(median "$V" "$verb" -q -j"$j" "${extra[@]}")
      [ -n "$base" ] || base=$s
      printf '%-44s %8.3f %8.2f\n' "$verb -j$j $archive.ace" "$s" "$(awk "BEGIN { print $base / $s }")"
    done
  done
done
for verb in t x; do
  if [ "$verb" = x ]; then extra="-y tiny.ace out/"; else extra="tiny.ace"; fi
  file=$(tty_median file "$V" "$verb" -j1 $extra)
  term=$(tty_median tty "$V" "$verb" -j1 $extra)
  printf '%-44s %8.3f\n' "$verb -j1 tiny.ace, stderr to a file" "$file"
  printf '%-44s %8.3f %7.1f%%\n' "$verb -j1 tiny.ace, stderr a terminal" "$term" \
    "$(awk "BEGIN { print ($term - $file) * 100 / $file }")"
done
rm -rf out err.txt
echo "machine: $(nproc) cores, $(uname -srm), load $(cut -d' ' -f1-3 /proc/loadavg)"
