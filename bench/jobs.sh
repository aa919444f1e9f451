#!/usr/bin/env bash
# Measures vekunace as a whole, outputs on tmpfs:
#  - 100,000 small files (five copies of 20,000 real text files from
#    /usr/include, /usr/share/doc, ...): `x -j1` against the same files as
#    one .tar.gz through `libdeflate-gunzip -c | tar x` and `tar xzf`, run
#    in turn with it;
#  - -j scaling of t and x on those files and on 16 entries of 64 MiB of
#    shared libraries (-j 1, 2, 4, 8, 15 and all cores), wall and CPU time,
#    and the peak memory of t;
#  - 3 entries of 64 MiB and 200 small ones, t -j1 against -j4;
#  - c of the 16 x 64 MiB to .tar.zst and .zip against x -j followed by
#    `tar -I 'zstd -T0' -cf` and `bsdtar -a -cf`;
#  - what the progress line costs on 100,000 tiny entries (stderr a terminal
#    under script(1) against stderr to a file).
# Prints one table; each figure is the median of RUNS runs.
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
if [ ! -f small100k.done ]; then
  rm -rf small small.ace small.tar.gz && mkdir small
  # find ends on SIGPIPE once head has its 20,000 names, or reports a missing
  # folder: neither is a failure here.
  { find /usr/include /usr/share/doc /usr/lib/python3* /usr/share/perl /usr/share/cmake* \
       -type f -size -64k 2>/dev/null || true; } | head -20000 > list.txt
  for r in 0 1 2 3 4; do
    mkdir small/r$r
    tar cf - -T list.txt 2>/dev/null | tar xf - -C small/r$r
  done
  rm -f list.txt
  "$M" --level fast small.ace small >/dev/null
  tar cf - -C small . | libdeflate-gzip -6 -c > small.tar.gz
  touch small100k.done
fi
if [ ! -f big16.done ]; then
  rm -rf big16 big16.ace && mkdir big16
  { find /usr/lib/x86_64-linux-gnu -name '*.so*' -type f -size +1M | sort | xargs cat || true; } \
    | head -c $((16 * 64 << 20)) > all.bin
  for k in $(seq 0 15); do
    dd if=all.bin of=big16/p$k.bin bs=1M skip=$((k * 64)) count=64 status=none
    [ -s big16/p$k.bin ] || cp big16/p0.bin big16/p$k.bin
  done
  rm -f all.bin
  "$M" --level fast big16.ace big16 >/dev/null
  touch big16.done
fi
if [ ! -f mixed3.done ]; then
  rm -rf mixed3 mixed3.ace && mkdir -p mixed3/small
  cp big16/p0.bin big16/p1.bin big16/p2.bin mixed3/
  { find small/r0 -type f || true; } | head -200 | while read -r f; do
    cp "$f" "mixed3/small/$(basename "$f").$RANDOM"
  done
  "$M" --level fast mixed3.ace mixed3 >/dev/null
  touch mixed3.done
fi
if [ ! -f tiny.done ]; then
  rm -rf tiny tiny.ace && mkdir tiny
  for i in $(seq 0 99); do mkdir tiny/d$i; for j in $(seq 0 999); do printf '%d' $j > tiny/d$i/f$j; done; done
  "$M" --level fast tiny.ace tiny >/dev/null
  touch tiny.done
fi

# measure CMD...: runs it $runs times (out/ and out.* removed before each)
# and sets wall, cpu (user + sys) and mem (peak KiB) to the medians.
measure() {
  local w=() c=() m=()
  for _ in $(seq "$runs"); do
    rm -rf out out.*
    /usr/bin/time -o time.txt -f '%e %U %S %M' "$@" >/dev/null 2>err.txt \
      || { echo "failed: $*" >&2; cat err.txt >&2; }
    read -r e u s k < <(tail -1 time.txt)
    w+=("$e"); c+=("$(awk "BEGIN { print $u + $s }")"); m+=("$k")
  done
  local mid=$(( (runs + 1) / 2 ))
  wall=$(printf '%s\n' "${w[@]}" | sort -n | sed -n "${mid}p")
  cpu=$(printf '%s\n' "${c[@]}" | sort -n | sed -n "${mid}p")
  mem=$(printf '%s\n' "${m[@]}" | sort -n | sed -n "${mid}p")
}
# The same under script(1), stderr on its terminal or ($1 = file) in a
# file, so both sides pay for script alike; sets wall.
tty_measure() {
  local where=$1; shift
  local t=() redirect=""
  [ "$where" = file ] && redirect="2>err.txt"
  for _ in $(seq "$runs"); do
    rm -rf out
    local s e
    s=$(date +%s.%N); script -qec "$* >/dev/null $redirect" /dev/null >/dev/null || true; e=$(date +%s.%N)
    t+=("$(awk "BEGIN { print $e - $s }")")
  done
  wall=$(printf '%s\n' "${t[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
}
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
# pair OURS THEIRS: the two shell commands in turn, $runs times each (out/
# and out.* removed before each run); sets wall and cpu (ours), owall and
# ocpu (theirs) to the medians and pratio to the median of the runs' ratios
# theirs / ours, which a drift of the machine's speed moves less than the
# ratio of the medians.
pair() {
  local w=() c=() ow=() oc=() r=() e u s k e2
  for _ in $(seq "$runs"); do
    rm -rf out out.*
    /usr/bin/time -o time.txt -f '%e %U %S %M' sh -c "$1" >/dev/null 2>err.txt \
      || { echo "failed: $1" >&2; cat err.txt >&2; }
    read -r e u s k < <(tail -1 time.txt)
    w+=("$e"); c+=("$(awk "BEGIN { print $u + $s }")")
    rm -rf out out.*
    /usr/bin/time -o time.txt -f '%e %U %S %M' sh -c "$2" >/dev/null 2>err.txt \
      || { echo "failed: $2" >&2; cat err.txt >&2; }
    read -r e2 u s k < <(tail -1 time.txt)
    ow+=("$e2"); oc+=("$(awk "BEGIN { print $u + $s }")"); r+=("$(awk "BEGIN { print $e2 / $e }")")
  done
  local mid=$(( (runs + 1) / 2 ))
  median() { printf '%s\n' "$@" | sort -g | sed -n "${mid}p"; }
  wall=$(median "${w[@]}"); cpu=$(median "${c[@]}")
  owall=$(median "${ow[@]}"); ocpu=$(median "${oc[@]}")
  pratio=$(printf '%.2f' "$(median "${r[@]}")")
}
row() {  # name wall cpu [ratio [cpu ratio]]
  printf '%-52s %8.3f %8.3f %8s %8s\n' "$1" "$2" "$3" "${4:-}" "${5:-}"
}

cores=$(nproc)
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-52s %8s %8s %8s %8s\n' "run" "wall s" "cpu s" "ratio" "cpu x"
# 100,000 small files, one process each way, ours and theirs in turn; ratio
# = theirs / ours, the median of the pairs (above 1: ours is faster).
pair "'$V' x -q -j1 small.ace out/" 'mkdir -p out && libdeflate-gunzip -c small.tar.gz | tar xf - -C out'
row "x -j1 small.ace" "$wall" "$cpu"
row "libdeflate-gunzip -c small.tar.gz | tar x" "$owall" "$ocpu" "$pratio"
pair "'$V' x -q -j1 small.ace out/" 'mkdir -p out && tar xzf small.tar.gz -C out'
row "tar xzf small.tar.gz" "$owall" "$ocpu" "$pratio"
# -j scaling; ratio = the -j1 wall time / this one, cpu x = this CPU time /
# the -j1 CPU time.
for archive in small big16; do
  for verb in t x; do
    base="" basecpu=""
    for j in 1 2 4 8 15 "$cores"; do
      if [ "$verb" = x ]; then extra=("$archive.ace" out/); else extra=("$archive.ace"); fi
      measure "$V" "$verb" -q -j"$j" "${extra[@]}"
      [ -n "$base" ] || { base=$wall; basecpu=$cpu; }
      row "$verb -j$j $archive.ace" "$wall" "$cpu" "$(ratio "$base" "$wall")" "$(ratio "$cpu" "$basecpu")"
      [ "$verb" = t ] && printf '%-52s %8d KiB\n' "  peak memory" "$mem"
    done
  done
done
# Three large entries and 200 small ones.
measure "$V" t -q -j1 mixed3.ace; base=$wall
row "t -j1 mixed3.ace" "$wall" "$cpu"
measure "$V" t -q -j4 mixed3.ace
row "t -j4 mixed3.ace" "$wall" "$cpu" "$(ratio "$base" "$wall")"
# Conversion against extraction followed by the usual tools; ratio = theirs
# / ours.
measure "$V" c -q big16.ace out.tar.zst; ours=$wall
row "c big16.ace out.tar.zst" "$wall" "$cpu"
measure sh -c "$V x -q big16.ace out/ && tar -I 'zstd -T0' -cf out.tar.zst -C out ."
row "x big16.ace + tar -I 'zstd -T0' -cf" "$wall" "$cpu" "$(ratio "$wall" "$ours")"
measure "$V" c -q big16.ace out.zip; ours=$wall
row "c big16.ace out.zip" "$wall" "$cpu"
measure sh -c "$V x -q big16.ace out/ && cd out && bsdtar -a -cf ../out.zip ."
row "x big16.ace + bsdtar -a -cf out.zip" "$wall" "$cpu" "$(ratio "$wall" "$ours")"
for verb in t x; do
  if [ "$verb" = x ]; then extra="-y tiny.ace out/"; else extra="tiny.ace"; fi
  tty_measure file "$V" "$verb" -j1 $extra; file=$wall
  tty_measure tty "$V" "$verb" -j1 $extra; term=$wall
  printf '%-52s %8.3f\n' "$verb -j1 tiny.ace, stderr to a file" "$file"
  printf '%-52s %8.3f %7.1f%%\n' "$verb -j1 tiny.ace, stderr a terminal" "$term" \
    "$(awk "BEGIN { print ($term - $file) * 100 / $file }")"
done
rm -rf out out.* err.txt time.txt
echo "machine: $(nproc) cores, $(uname -srm), load after $(cut -d' ' -f1-3 /proc/loadavg)"
