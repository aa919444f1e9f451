#!/bin/sh
# bench/writer.sh - the writer benchmark: mkace's time and peak memory on
# real content up to 4 GiB, and which type-2 sub-modes the blocked method
# uses on each kind of content.
#
#   bench/writer.sh                   everything (up to 4 GiB)
#   WRITER_MAX=512M bench/writer.sh   nothing larger than 512 MiB
#
# Builds what it needs (Release, in $VEK_BENCH_BUILD, default build-bench),
# makes its inputs in $BENCH_DIR (default $TMPDIR/vek-writer-bench, never
# inside the repository) and removes them at the end (BENCH_KEEP=1 keeps
# them). Prints:
#
#   - packing real content (the text files of /usr/include and
#     /usr/share/doc and the shared libraries of /usr/lib, copied over and
#     over into a tree, and the same bytes as one file) of 64 MiB, 512 MiB
#     and 4 GiB: wall and CPU time, peak resident memory (/usr/bin/time -v),
#     the packed size, and whether `vekunace t` then finds every entry
#     sound. The memory stays flat however large the input;
#   - text and binaries of 64 MiB (the inputs of bench/run.sh's 64 MiB
#     rows) by lz77 and blocked at the fast level: the packed sizes and the
#     bytes each sub-mode coded (mkace -v).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEK_BENCH_BUILD:-$root/build-bench}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/vek-writer-bench}
max=${WRITER_MAX:-4G}

. "$root/bench/content.sh"
maxbytes=$(bytes_of "$max")
outside_repository "$work" "$root"
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (apt-get install time)" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEK_BUILD_TESTS=OFF \
        -DVEK_BUILD_GUI=OFF >/dev/null
else
    cmake "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j 4 --target vekunace mkace >"$build/writer-bench.log" 2>&1 ||
    { cat "$build/writer-bench.log" >&2; exit 1; }
vekunace=$build/tools/vekunace/vekunace
mkace=$build/tools/mkace/mkace

rm -rf "$work"
mkdir -p "$work"
# Room for the largest input twice over and its archive.
free=$(df -Pk "$work" | awk 'NR == 2 { printf "%.0f", $4 * 1024 }')
[ "$free" -gt $((maxbytes * 5 / 2)) ] ||
    { echo "not enough room in $work for $max of input" >&2; rmdir "$work"; exit 2; }
[ "${BENCH_KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT INT TERM

# A tree of BYTES bytes of copies of the real files (their folders kept):
# copy0/usr/..., copy1/usr/..., the last copy cut short. (awk's %d stops at
# 2^31 in mawk: sums are printed with %.0f.)
make_tree() {  # bytes dir
    mkdir -p "$2"
    content_list mixed | xargs -0 stat -c '%s %n' 2>/dev/null >"$work/sizes"
    k=0
    left=$1
    while [ "$left" -gt 0 ]; do
        [ "$k" -lt 256 ] || { echo "make_tree: no progress" >&2; exit 1; }
        mkdir "$2/copy$k"
        awk -v left="$left" '{ n = $1; sub(/^[0-9]+ /, ""); if (left <= 0) exit
                               printf "%s%c", $0, 0; left -= n }' "$work/sizes" |
            tar -cf - --null -T - 2>/dev/null | tar -xf - -C "$2/copy$k"
        left=$(find "$2" -type f -printf '%s\n' |
            awk -v want="$1" '{ s += $1 } END { printf "%.0f", want - s }')
        k=$((k + 1))
    done
    rm -f "$work/sizes"
}

# One row: mkace under /usr/bin/time -v, then vekunace t of what it wrote.
row() {  # label input-dir input-name mkace-options...
    label=$1; dir=$2; name=$3; shift 3
    ace=$work/out.ace
    rm -f "$work"/out.*
    (cd "$dir" && /usr/bin/time -v "$mkace" "$@" "$ace" "$name" >"$work/made" 2>"$work/time") ||
        { cat "$work/time" >&2; echo "| $label | mkace failed |"; return; }
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.1f", s }')
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.1f", s }' "$work/time")
    rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time")
    # "ARCHIVE: N entries, PLAIN -> PACKED bytes"
    plain=$(sed -n 's/.* entries, \([0-9]*\) -> \([0-9]*\) bytes.*/\1/p' "$work/made")
    packed=$(sed -n 's/.* entries, \([0-9]*\) -> \([0-9]*\) bytes.*/\2/p' "$work/made")
    entries=$(sed -n 's/.*: \([0-9]*\) entries,.*/\1/p' "$work/made")
    if "$vekunace" t "$ace" >"$work/test" 2>&1; then test="all sound"; else test="FAILED: $(tail -1 "$work/test")"; fi
    echo "| $label | $entries | $(echo "$plain" | awk '{ printf "%.0f", $1 / 1048576 }') | $wall | $cpu | $rss | $(echo "$plain $packed" | awk '{ printf "%.3f", $2 / $1 }') | $test |"
}

echo "## Packing real content: time and peak memory"
echo
echo "| input | entries | MiB | wall s | CPU s | peak MiB | packed/plain | vekunace t |"
echo "|---|---|---|---|---|---|---|---|"
for s in 64M 512M 4G; do
    b=$(bytes_of $s)
    [ "$b" -le "$maxbytes" ] || continue
    make_tree "$b" "$work/tree"
    row "tree of $s, lz77 fast, 4M dictionary" "$work" tree --method lz77 --level fast --dictionary 4M
    # A solid archive costs milliseconds an entry (every entry starts its
    # match finder over the window the one before left): the small tree only.
    [ "$s" != 64M ] || row "tree of $s, blocked fast, 4M dictionary, solid" "$work" tree \
        --method blocked --level fast --dictionary 4M --solid
    rm -rf "$work/tree"
    make_content mixed "$b" "$work/one.raw"
    row "one file of $s, blocked fast, 4M dictionary" "$work" one.raw --method blocked --level fast \
        --dictionary 4M
    rm -f "$work/one.raw"
done

echo
echo "## Sub-modes the blocked method uses (64 MiB, fast, 4M dictionary)"
echo
echo "| content | lz77 packed | blocked packed | blocked/lz77 | bytes by sub-mode (mkace -v) |"
echo "|---|---|---|---|---|"
for kind in text binary; do
    make_content "$kind" $((64 << 20)) "$work/$kind.raw"
    (cd "$work" && "$mkace" --method lz77 --level fast --dictionary 4M "$work/l.ace" "$kind.raw" >/dev/null)
    modes=$(cd "$work" && "$mkace" -v --method blocked --level fast --dictionary 4M "$work/b.ace" \
        "$kind.raw" | sed -n 's/^[^:]*: [0-9]* -> [0-9]* blocked: //p')
    l=$(stat -c %s "$work/l.ace")
    bl=$(stat -c %s "$work/b.ace")
    "$vekunace" t "$work/b.ace" >/dev/null 2>&1 || modes="$modes (vekunace t FAILED)"
    echo "| $kind | $l | $bl | $(echo "$bl $l" | awk '{ printf "%.3f", $1 / $2 }') | $modes |"
    rm -f "$work/$kind.raw" "$work/l.ace" "$work/b.ace"
done
