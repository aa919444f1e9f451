#!/bin/sh
# bench/run.sh - the decoder benchmark: vekunace against libdeflate-gunzip
# and igzip (ISA-L) on the same content, in one run, as tables.
#
#   bench/run.sh                  everything (64 MiB and 512 MiB of each content)
#   BENCH_MAX=64M bench/run.sh    quick mode: nothing larger than 64 MiB
#   BENCH_ONLY=inproc bench/run.sh   the in-process table alone
#
# Builds what it needs (Release, in $VEK_BENCH_BUILD, default build-bench),
# makes its inputs in $BENCH_DIR (default $TMPDIR/vek-bench, never inside
# the repository; reused while the writer and the generator stay the same;
# BENCH_FRESH=1 remakes them, BENCH_REUSE=1 keeps them although the writer
# changed, BENCH_INPUTS_ONLY=1 stops once they are made), and prints:
#
#   - in process (bench_inproc): the decoders themselves on 64 MiB of
#     text, binaries and a mixed tree (both kinds of file, interleaved by
#     name), packed bytes in memory, output into a buffer touched
#     beforehand: our decoder against libdeflate's library
#     (libdeflate_deflate_decompress, and libdeflate_gzip_decompress with
#     its CRC) and ISA-L's isal_inflate; CPU time of the decoding thread,
#     median of interleaved rounds, and instructions per byte (callgrind,
#     that decode alone);
#   - whole commands on real content: text (the files of /usr/include and /usr/share/doc that
#     are not compressed already) and binaries (the shared libraries under
#     /usr/lib), read in a fixed order and repeated up to 64 MiB and
#     512 MiB; archives by mkace (LZ77 at the fast and the best level and
#     blocked at the fast level, 4 MiB dictionary), the same bytes gzipped
#     by libdeflate-gzip -6. Per row: CPU time (user + system, /usr/bin/time
#     style accounting of the child) and wall time of vekunace t and x,
#     libdeflate-gunzip -t and -c, igzip -t and -d -c, all on the same
#     bytes, the ratios (their time over ours: above 1 is faster) first,
#     and the peak resident memory of each;
#   - instructions per unpacked byte (valgrind --tool=callgrind, when
#     installed) for the three decoders on 16 MiB of each content;
#   - a 100,100-entry archive and a solid one of 5,005 entries: listing
#     time per entry, test and extract throughput against a .tar.gz of the
#     same files, and test against the files each in its own .gz;
#   - the cost of a progress callback that pumps a Qt event loop.
#
# Every time is the median of several whole-process runs (bench_time, A B
# A B ... in turn after a warm-up).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEK_BENCH_BUILD:-$root/build-bench}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/vek-bench}
max=${BENCH_MAX:-512M}

. "$root/bench/content.sh"
maxbytes=$(bytes_of "$max")
outside_repository "$work" "$root"

for tool in libdeflate-gzip libdeflate-gunzip igzip /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install libdeflate-tools isal time)" >&2; exit 2; }
done
[ -f /usr/include/libdeflate.h ] || { echo "missing libdeflate.h (apt-get install libdeflate-dev libisal-dev)" >&2; exit 2; }

# --- build -----------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEK_BUILD_TESTS=OFF \
        -DVEK_BUILD_GUI=OFF >/dev/null
else
    cmake "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j 4 --target vekunace mkace bench_gendata bench_time bench_list \
    bench_progress bench_inproc >/dev/null
vekunace=$build/tools/vekunace/vekunace
mkace=$build/tools/mkace/mkace
gendata=$build/bench/decoder/bench_gendata
btime=$build/bench/decoder/bench_time
blist=$build/bench/decoder/bench_list
bprogress=$build/bench/decoder/bench_progress
binproc=$build/bench/decoder/bench_inproc

# --- inputs ----------------------------------------------------------------
# Inputs are kept while the writer and the generator are unchanged.
stamp=$(cat "$mkace" "$gendata" | md5sum | cut -c1-12)
if [ "${BENCH_FRESH:-0}" = 1 ] ||
    { [ "${BENCH_REUSE:-0}" != 1 ] && [ "$(cat "$work/stamp" 2>/dev/null)" != "$stamp" ]; }; then
    rm -rf "$work"
fi
mkdir -p "$work/in"
echo "$stamp" >"$work/stamp"
in=$work/in
# Extraction goes to memory (tmpfs) unless BENCH_OUT says otherwise: the
# figures are the reader's, not the virtual disk's.
if [ -z "${BENCH_OUT:-}" ]; then
    if [ -d /dev/shm ]; then out=/dev/shm/vek-bench-out; else out=$work/out; fi
else
    out=$BENCH_OUT
fi

sizes=""
for s in 64M 512M; do
    [ "$(bytes_of $s)" -le "$maxbytes" ] && sizes="$sizes $s"
done
[ -n "$sizes" ] || sizes=" $max"
big=$(echo "$sizes" | awk '{print $NF}')

make_one() {  # kind size
    raw=$in/$1-$2.raw
    [ -f "$raw.done" ] && return 0
    make_content "$1" "$(bytes_of "$2")" "$raw"
    libdeflate-gzip -6 -c "$raw" >"$raw.gz"
    for v in lz77-fast lz77-best blocked-fast; do
        (cd "$in" && "$mkace" --method "${v%-*}" --level "${v#*-}" --dictionary 4M \
            "$1-$2-$v.ace" "$1-$2.raw" >/dev/null)
    done
    touch "$raw.done"
}

# 16 MiB of each content for the instruction counts.
make_small() {  # kind
    raw=$in/$1-16M.raw
    [ -f "$raw.done" ] && return 0
    head -c $((16 << 20)) "$in/$1-$(echo "$sizes" | awk '{print $1}').raw" >"$raw"
    libdeflate-gzip -6 -c "$raw" >"$raw.gz"
    for v in lz77-fast lz77-best; do
        (cd "$in" && "$mkace" --method "${v%-*}" --level "${v#*-}" --dictionary 4M \
            "$1-16M-$v.ace" "$1-16M.raw" >/dev/null)
    done
    touch "$raw.done"
}

make_many() {
    [ -f "$in/many.done" ] && return 0
    rm -rf "$in/many"
    "$gendata" many 100000 "$in/many"
    (cd "$in/many" && "$mkace" --method lz77 --level fast "$in/many.ace" . >/dev/null)
    # The writer's solid mode costs milliseconds an entry: 5,000 of them.
    (cd "$in/many" && "$mkace" --method lz77 --level fast --solid "$in/solid.ace" d0 d1 d2 d3 d4 >/dev/null)
    tar cf - -C "$in/many" . | libdeflate-gzip -6 -c >"$in/many.tar.gz"
    tar cf - -C "$in/many" d0 d1 d2 d3 d4 | libdeflate-gzip -6 -c >"$in/solid.tar.gz"
    touch "$in/many.done"
}

# The same files each gzipped on its own: the archive also compresses every
# entry on its own, with its own code tables, so this is deflate doing the
# same work (the .tar.gz is one stream with one set of tables per block).
make_many_gz() {
    [ -f "$in/many-gz.done" ] && return 0
    rm -rf "$in/many-gz"
    cp -r "$in/many" "$in/many-gz"
    find "$in/many-gz" -type f -print0 | xargs -0 libdeflate-gzip -6
    (cd "$in" && find many-gz -type f -name '*.gz' -print0) >"$in/many-gz.list"
    touch "$in/many-gz.done"
}

echo "making inputs in $work ..." >&2
start=$(date +%s)
jobs=0
for kind in text binary; do
    for s in $sizes; do
        make_one "$kind" "$s" &
        jobs=$((jobs + 1))
        # The writer keeps an entry in memory several times over: two at once.
        if [ "$jobs" -ge 2 ]; then wait; jobs=0; fi
    done
done
make_many &
wait
first=$(echo "$sizes" | awk '{print $1}')
make_one mixed "$first"
make_small text
make_small binary
make_many_gz
for f in "$in"/*.raw; do
    [ -f "$f.done" ] || { echo "could not make the inputs of $f" >&2; exit 1; }
done
[ -f "$in/many.done" ] || { echo "could not make the 100,000-entry archives" >&2; exit 1; }
echo "inputs ready after $(( $(date +%s) - start )) s" >&2
[ "${BENCH_INPUTS_ONLY:-0}" = 1 ] && exit 0

# --- measuring -------------------------------------------------------------
ratio() {  # a b
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}

echo
echo "# vekunace against libdeflate and igzip"
echo
echo "$(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB RAM, Linux $(uname -r); $(date -u +%Y-%m-%d)"
echo "load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- in process ------------------------------------------------------------
echo
echo "## In process: the decoders themselves"
echo
echo "bench_inproc -r 9: $first of each content, packed bytes in memory, output into a buffer"
echo "touched beforehand; CPU ms of the decoding thread, medians of 9 interleaved rounds;"
echo "ratio = their CPU over ours (above 1: ours is faster). The .gz is libdeflate-gzip -6, so"
echo "libdeflate's and igzip's figures are the same for fast and best. '+crc': with the"
echo "CRC-32 computed and checked (libdeflate_gzip_decompress, isal_inflate with ISAL_GZIP)."
echo
echo "ours = our decoder into the buffer (the sink copies each block out of the window);"
echo "ours-t = the blocks left in the window, CRC-32 checked, as \`vekunace t\` does."
echo
echo "| input | ours | ours+crc | ours-t | libdeflate | libdeflate+crc | isal | isal+crc | libdeflate / ours | libdeflate+crc / ours+crc | libdeflate+crc / ours-t | isal / ours |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for kind in text binary mixed; do
    for v in lz77-fast lz77-best; do
        r=$("$binproc" -r 9 "$in/$kind-$first.raw" "$in/$kind-$first-$v.ace" "$in/$kind-$first.raw.gz")
        ms() { echo "$r" | awk -v k="$1" '$1 == k {printf "%.1f", $2 * 1000}'; }
        printf '| %s %s %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$kind" "$first" "$v" \
            "$(ms ours)" "$(ms ours+crc)" "$(ms ours-t)" "$(ms libdeflate)" "$(ms libdeflate+crc)" \
            "$(ms isal)" "$(ms isal+crc)" "$(ratio "$(ms libdeflate)" "$(ms ours)")" \
            "$(ratio "$(ms libdeflate+crc)" "$(ms ours+crc)")" \
            "$(ratio "$(ms libdeflate+crc)" "$(ms ours-t)")" "$(ratio "$(ms isal)" "$(ms ours)")"
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
if command -v valgrind >/dev/null; then
    echo
    echo "Instructions per unpacked byte, that one decode alone (valgrind --tool=callgrind"
    echo "--instr-atstart=no; bench_inproc -o NAME switches the counting on around it)."
    echo
    echo "ours = into the buffer, ours-t = left in the window with the CRC checked (as \`t\`)."
    echo "valgrind's processor has no VPCLMULQDQ: the CRC in these counts is the 128-bit one."
    echo
    echo "| input | ours | ours-t | libdeflate | libdeflate+crc | isal |"
    echo "|---|---:|---:|---:|---:|---:|"
    ir() {  # decoder kind variant
        valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/dev/null \
            "$binproc" -o "$1" "$in/$2-$first.raw" "$in/$2-$first-$3.ace" "$in/$2-$first.raw.gz" 2>&1 >/dev/null |
            sed -n 's/.*Collected : *//p' | awk -v n="$(bytes_of "$first")" '{printf "%.2f", $1 / n}'
    }
    for kind in text binary mixed; do
        ld=$(ir libdeflate "$kind" lz77-fast) ldc=$(ir libdeflate+crc "$kind" lz77-fast)
        is=$(ir isal "$kind" lz77-fast 2>/dev/null || true)
        for v in lz77-fast lz77-best; do
            printf '| %s %s %s | %s | %s | %s | %s | %s |\n' "$kind" "$first" "$v" \
                "$(ir ours "$kind" "$v")" "$(ir ours-t "$kind" "$v")" "$ld" "$ldc" "${is:--}"
        done
    done
fi
[ "${BENCH_ONLY:-}" = inproc ] && exit 0

vols=""
mbs() {  # bytes seconds
    awk -v b="$1" -v t="$2" 'BEGIN { if (t > 0) printf "%.0f", b / t / 1e6; else print "-" }'
}
runs_for() {  # bytes
    if [ "$1" -le $((16 << 20)) ]; then echo 10; elif [ "$1" -le $((256 << 20)) ]; then echo 5; else echo 3; fi
}
peak_kib() {  # command...
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
filesize() { stat -c %s "$1"; }

# One table row: ARCHIVE GZ UNPACKED LABEL... (the read figure covers every
# volume of a set: $vols, when set, lists them)
# One line of the table: the input's name, eight figures and a note.
table_line() {
    printf '| %-28s | %7s | %7s | %6s | %6s | %6s | %6s | %5s | %8s |%s\n' "$@"
}

row() {
    a=$1 gz=$2 n=$3
    shift 3
    runs=$(runs_for "$n")
    case $* in *files*) runs=3 ;; esac
    rm -rf "$out" && mkdir -p "$out"
    # Every run extracts into an empty folder: nothing is replaced.
    t=$("$btime" -c "$out" "$runs" "$vekunace" t -j1 "$a" :: "$vekunace" x -j1 -y "$a" "$out/" \
        :: libdeflate-gunzip -t "$gz" :: sh -c "libdeflate-gunzip -c '$gz' >'$out/gunzip.out'" \
        :: sh -c "cat ${vols:-'$a'}")
    ours_t=$(echo "$t" | sed -n 1p | cut -d' ' -f1)
    ours_x=$(echo "$t" | sed -n 2p | cut -d' ' -f1)
    ld_t=$(echo "$t" | sed -n 3p | cut -d' ' -f1)
    ld_x=$(echo "$t" | sed -n 4p | cut -d' ' -f1)
    rd=$(echo "$t" | sed -n 5p | cut -d' ' -f1)
    bad=$(echo "$t" | awk '$5 != 0' | wc -l)
    peak=$(peak_kib "$vekunace" x -j1 -y "$a" "$out/peak/")
    rm -rf "$out"
    mt=$(mbs "$n" "$ours_t") mx=$(mbs "$n" "$ours_x") lt=$(mbs "$n" "$ld_t") lx=$(mbs "$n" "$ld_x")
    table_line "$*" \
        "$(ratio "$mt" "$lt")" "$(ratio "$mx" "$lx")" "$mt" "$lt" "$mx" "$lx" "$(mbs "$n" "$rd")" \
        "$peak" "$([ "$bad" -gt 0 ] && echo ' FAILED')"
}

# One measured row of the real-content tables: ARCHIVE GZ UNPACKED LABEL.
# Appends "label|cpu wall peak (six times: ours t, ours x, ldef t, ldef x,
# igzip t, igzip x)|failed" to $rows.
rows=$work/rows
real_row() {
    a=$1 gz=$2 n=$3
    shift 3
    runs=$(runs_for "$n")
    rm -rf "$out" && mkdir -p "$out"
    # Every run extracts into an empty folder: nothing is replaced.
    t=$("$btime" -c "$out" "$runs" "$vekunace" t -j1 "$a" :: "$vekunace" x -j1 -y "$a" "$out/" \
        :: libdeflate-gunzip -t "$gz" :: sh -c "exec libdeflate-gunzip -c '$gz' >'$out/gunzip.out'" \
        :: igzip -t "$gz" :: sh -c "exec igzip -d -c '$gz' >'$out/igzip.out'")
    rm -rf "$out"
    bad=$(echo "$t" | awk '$5 != 0' | wc -l)
    echo "$*|$(echo "$t" | awk '{printf "%s %s %s ", $6, $1, $4}')|$bad" >>"$rows"
}

cpu_of() { echo "$2" | awk -v k="$1" '{print $(3 * k + 1)}'; }   # k-th command's CPU
wall_of() { echo "$2" | awk -v k="$1" '{print $(3 * k + 2)}'; }
peak_of() { echo "$2" | awk -v k="$1" '{print $(3 * k + 3)}'; }

echo
echo "## Whole commands: vekunace against libdeflate-gunzip and igzip"
echo
echo "libdeflate-gunzip $(libdeflate-gunzip -V 2>&1 | head -n 1 | awk '{print $NF}'), igzip $(igzip -V 2>&1 | head -n 1 | awk '{print $NF}')"
mkdir -p "$out"
echo "t = test (decode, check, no output), x = extract to $out ($(df -P "$out" | awk 'NR==2 {print $1}'))."
: >"$rows"
for kind in text binary; do
    for s in $sizes; do
        for v in lz77-fast lz77-best blocked-fast; do
            real_row "$in/$kind-$s-$v.ace" "$in/$kind-$s.raw.gz" "$(bytes_of "$s")" "$kind $s $v"
        done
    done
done

echo
echo "## Whole commands, real content: ratios"
echo
echo "Their time over ours, medians of whole-process runs (above 1: ours is faster). CPU = user + system."
echo
echo "| input | CPU t / libdeflate | CPU t / igzip | CPU x / libdeflate | CPU x / igzip | wall t / libdeflate | wall x / libdeflate |"
echo "|---|---:|---:|---:|---:|---:|---:|"
while IFS='|' read -r label f bad; do
    printf '| %s | %s | %s | %s | %s | %s | %s |%s\n' "$label" \
        "$(ratio "$(cpu_of 2 "$f")" "$(cpu_of 0 "$f")")" "$(ratio "$(cpu_of 4 "$f")" "$(cpu_of 0 "$f")")" \
        "$(ratio "$(cpu_of 3 "$f")" "$(cpu_of 1 "$f")")" "$(ratio "$(cpu_of 5 "$f")" "$(cpu_of 1 "$f")")" \
        "$(ratio "$(wall_of 2 "$f")" "$(wall_of 0 "$f")")" "$(ratio "$(wall_of 3 "$f")" "$(wall_of 1 "$f")")" \
        "$([ "$bad" -gt 0 ] && echo ' FAILED')"
done <"$rows"

echo
echo "## Whole commands, real content: seconds and memory"
echo
echo "CPU / wall seconds, medians; peak = max resident memory in MiB (ours x, libdeflate -c, igzip -d -c)."
echo
echo "| input | ours t | libdeflate t | igzip t | ours x | libdeflate x | igzip x | peak ours | peak libdeflate | peak igzip |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
while IFS='|' read -r label f bad; do
    cw() { printf '%.3f / %.3f' "$(cpu_of "$1" "$f")" "$(wall_of "$1" "$f")"; }
    mib() { awk -v k="$(peak_of "$1" "$f")" 'BEGIN {printf "%.1f", k / 1024}'; }
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$(cw 0)" "$(cw 2)" "$(cw 4)" \
        "$(cw 1)" "$(cw 3)" "$(cw 5)" "$(mib 1)" "$(mib 3)" "$(mib 5)"
done <"$rows"

echo
echo "## Instructions per unpacked byte"
echo
if command -v valgrind >/dev/null; then
    irs() {  # command...: instructions the whole process executes
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
            sed -n 's/.*Collected : *//p'
    }
    per() { awk -v i="$1" -v n=$((16 << 20)) 'BEGIN {printf "%.2f", i / n}'; }
    echo "valgrind --tool=callgrind, whole process, 16 MiB of each content (start-up included)."
    echo
    echo "| content | ours lz77 fast | ours lz77 best | libdeflate-gunzip -t | igzip -t |"
    echo "|---|---:|---:|---:|---:|"
    for kind in text binary; do
        printf '| %s | %s | %s | %s | %s |\n' "$kind" \
            "$(per "$(irs "$vekunace" t -j1 "$in/$kind-16M-lz77-fast.ace")")" \
            "$(per "$(irs "$vekunace" t -j1 "$in/$kind-16M-lz77-best.ace")")" \
            "$(per "$(irs libdeflate-gunzip -t "$in/$kind-16M.raw.gz")")" \
            "$(per "$(irs igzip -t "$in/$kind-16M.raw.gz")")"
    done
else
    echo "(valgrind is not installed)"
fi

echo
echo "## Many small entries, start-up"
echo
echo "MB/s of unpacked data, medians; ratio = ours / libdeflate; read = cat of the archive (page cache);"
echo "peak = max RSS of vekunace x in KiB."
echo
echo "| input                        | ratio t | ratio x | ours t | ldef t | ours x | ldef x |  read | peak KiB |"
echo "|------------------------------|--------:|--------:|-------:|-------:|-------:|-------:|------:|---------:|"
# Start-up: a one-entry archive of a few bytes, against a gzip file of
# the same bytes.
printf 'start-up\n' >"$in/tiny.txt"
(cd "$in" && "$mkace" --method lz77 tiny.ace tiny.txt >/dev/null)
libdeflate-gzip -6 -c "$in/tiny.txt" >"$in/tiny.txt.gz"
st=$("$btime" 20 "$vekunace" t -j1 "$in/tiny.ace" :: libdeflate-gunzip -t "$in/tiny.txt.gz")
table_line "start-up (9 bytes), ms" \
    "$(ratio "$(echo "$st" | sed -n 2p | cut -d' ' -f1)" "$(echo "$st" | sed -n 1p | cut -d' ' -f1)")" "" \
    "$(echo "$st" | sed -n 1p | awk '{printf "%.2f", $1 * 1000}')" \
    "$(echo "$st" | sed -n 2p | awk '{printf "%.2f", $1 * 1000}')" "" "" "" "$(echo "$st" | sed -n 1p | cut -d' ' -f4)"
many_bytes=$(find "$in/many" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
row "$in/many.ace" "$in/many.tar.gz" "$many_bytes" "100,000 files lz77"
# Test only: deflate's side has no one-command extraction of 100,000 files
# into a fresh folder.
t=$(cd "$in" && "$btime" 3 "$vekunace" t -j1 "$in/many.ace" :: xargs -0 -a "$in/many-gz.list" libdeflate-gunzip -t)
ours_t=$(echo "$t" | sed -n 1p | cut -d' ' -f1)
ld_t=$(echo "$t" | sed -n 2p | cut -d' ' -f1)
mt=$(mbs "$many_bytes" "$ours_t") lt=$(mbs "$many_bytes" "$ld_t")
table_line "100,000 files, .gz each" \
    "$(ratio "$mt" "$lt")" "" "$mt" "$lt" "" "" "" "" "$(echo "$t" | awk '$5 != 0' | grep -q . && echo ' FAILED')"
solid_bytes=$(find "$in/many/d0" "$in/many/d1" "$in/many/d2" "$in/many/d3" "$in/many/d4" -type f -printf '%s\n' |
    awk '{s += $1} END {print s}')
row "$in/solid.ace" "$in/solid.tar.gz" "$solid_bytes" "5,000 files lz77 solid"

echo
echo "## Listing"
echo
l=$("$btime" 10 "$vekunace" l "$in/many.ace" :: "$vekunace" l "$in/solid.ace")
echo "| archive | entries | vekunace l (whole process) | per entry | in-process (C interface) | per entry |"
echo "|---|---:|---:|---:|---:|---:|"
for a in many solid; do
    sec=$(echo "$l" | sed -n "$([ $a = many ] && echo 1 || echo 2)p" | cut -d' ' -f1)
    inproc=$("$blist" "$in/$a.ace" 10)
    entries=$(echo "$inproc" | awk '{print $2}')
    printf '| %s.ace | %s | %.1f ms | %.2f us | %.1f ms | %.2f us |\n' "$a" "$entries" \
        "$(awk -v s="$sec" 'BEGIN {print s * 1000}')" "$(awk -v s="$sec" -v n="$entries" 'BEGIN {print s / n * 1e6}')" \
        "$(echo "$inproc" | awk '{print $4 * 1000}')" "$(echo "$inproc" | awk '{print $6}')"
done

echo
echo "## Progress callback (Qt event loop) and stalls"
echo
echo "In one process, tests alternate without a ProcessDataCallback and with one that calls"
echo "QCoreApplication::processEvents() (a 10 ms QTimer running); gaps are between two callbacks."
echo
echo "| archive | volumes | MB/s none | MB/s processEvents | overhead | callbacks | median gap | longest gap |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
for a in "text-$big-lz77-fast.ace" "binary-$big-lz77-fast.ace" many.ace; do
    p=$("$bprogress" "$in/$a" 3)
    get() { echo "$p" | sed -n "s/^$1 //p"; }
    printf '| %s | %s | %s | %s | %s | %s | %s ms | %s ms |\n' "$a" \
        "$(echo "$p" | awk '/^bytes/ {print $4}')" "$(get 'MB\/s without callback')" \
        "$(get 'MB\/s with processEvents')" "$(get overhead)" \
        "$(echo "$p" | awk '/^callbacks/ {print $2}')" \
        "$(echo "$p" | awk '/^gap/ {print $4}')" "$(echo "$p" | awk '/^gap/ {print $7}')"
done
echo
echo "whole table in $(( $(date +%s) - start )) s (inputs included)"
