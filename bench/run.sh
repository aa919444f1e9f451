#!/bin/sh
# bench/run.sh - the decoder benchmark: vekunace against libdeflate, in one
# run, as one table.
#
#   bench/run.sh                  everything (inputs up to 1 GiB of unpacked data)
#   BENCH_MAX=64M bench/run.sh    quick mode: nothing larger than 64 MiB
#
# Builds what it needs (Release, in $VEK_BENCH_BUILD, default build-bench),
# makes its inputs with the project's writer (mkace) in $BENCH_DIR (default
# $TMPDIR/vek-bench, never inside the repository; reused while the writer
# and the generator stay the same; BENCH_FRESH=1 remakes them, BENCH_REUSE=1
# keeps them although the writer changed, BENCH_INPUTS_ONLY=1 stops once
# they are made), and prints:
#
#   - per content (text, binary, incompressible), type (1 LZ77, 2 blocked)
#     and size: test and extract throughput of vekunace in MB/s of unpacked
#     data, libdeflate-gunzip -t and -c on the same content gzipped at level
#     6, reading the archive file (the I/O ceiling), the ratios ours /
#     libdeflate, and the peak resident memory of vekunace (/usr/bin/time);
#   - a 100,100-entry archive and a solid one of 5,005 entries: listing
#     time per entry, test and extract throughput against a .tar.gz of the
#     same files, and test against the files each in its own .gz;
#   - a multi-volume set against the same content in one volume;
#   - the cost of a progress callback that pumps a Qt event loop, and the
#     longest gap between callbacks (a stall at a volume change shows here).
#
# Every figure is the median of several whole-process runs (bench_time, A B
# A B ... in turn after a warm-up). Takes about 15 minutes with fresh inputs
# on 15 cores, a few minutes when they are reused.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEK_BENCH_BUILD:-$root/build-bench}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/vek-bench}
max=${BENCH_MAX:-1G}

bytes_of() {
    case $1 in
        *G) echo $(( ${1%G} << 30 )) ;;
        *M) echo $(( ${1%M} << 20 )) ;;
        *K) echo $(( ${1%K} << 10 )) ;;
        *) echo "$1" ;;
    esac
}
maxbytes=$(bytes_of "$max")
case $work in "$root"|"$root"/*) echo "BENCH_DIR must be outside the repository" >&2; exit 2 ;; esac

for tool in libdeflate-gzip libdeflate-gunzip /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install libdeflate-tools time)" >&2; exit 2; }
done

# --- build -----------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEK_BUILD_TESTS=OFF \
        -DVEK_BUILD_GUI=OFF >/dev/null
else
    cmake "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target vekunace mkace bench_gendata bench_time bench_list \
    bench_progress >/dev/null
vekunace=$build/tools/vekunace/vekunace
mkace=$build/tools/mkace/mkace
gendata=$build/bench/decoder/bench_gendata
btime=$build/bench/decoder/bench_time
blist=$build/bench/decoder/bench_list
bprogress=$build/bench/decoder/bench_progress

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
for s in 1M 16M 256M 1G; do
    [ "$(bytes_of $s)" -le "$maxbytes" ] && sizes="$sizes $s"
done
case " $sizes " in *" $max "*) ;; *) [ "$maxbytes" -lt $((1 << 30)) ] && sizes="$sizes $max" ;; esac
# Incompressible content stops at 256 MiB: its rows only show the
# stored-block path, and 1 GiB of it adds minutes and no information.
random_cap=$((256 << 20))
big=$(echo "$sizes" | awk '{print $NF}')
volsize=$(( $(bytes_of "$big") / 12 ))
[ "$volsize" -lt 65536 ] && volsize=65536

make_one() {  # kind size
    raw=$in/$1-$2.raw
    [ -f "$raw.done" ] && return 0
    "$gendata" "$1" "$2" "$raw"
    libdeflate-gzip -6 -c "$raw" >"$raw.gz"
    for m in lz77 blocked; do
        (cd "$in" && "$mkace" --method $m --level fast "$1-$2-$m.ace" "$1-$2.raw" >/dev/null)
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

make_volumes() {  # the largest text input in volumes of a twelfth of its unpacked size
    # The set depends on BENCH_MAX: its marker names the input it was made from.
    [ "$(cat "$in/multi.done" 2>/dev/null)" = "text-$big.raw" ] && return 0
    rm -f "$in"/multi.*
    (cd "$in" && "$mkace" --method lz77 --level fast --volume-size "$volsize" multi.ace "text-$big.raw" >/dev/null)
    echo "text-$big.raw" >"$in/multi.done"
}

echo "making inputs in $work ..." >&2
start=$(date +%s)
jobs=0
for kind in text binary random; do
    for s in $sizes; do
        [ "$kind" = random ] && [ "$(bytes_of "$s")" -gt "$random_cap" ] && continue
        make_one "$kind" "$s" &
        jobs=$((jobs + 1))
        # The writer keeps an entry in memory several times over: at most
        # three at once.
        if [ "$jobs" -ge 3 ]; then wait; jobs=0; fi
    done
done
make_many &
wait
make_many_gz
make_volumes
for f in "$in"/*.raw; do
    [ -f "$f.done" ] || { echo "could not make the inputs of $f" >&2; exit 1; }
done
[ -f "$in/many.done" ] || { echo "could not make the 100,000-entry archives" >&2; exit 1; }
echo "inputs ready after $(( $(date +%s) - start )) s" >&2
[ "${BENCH_INPUTS_ONLY:-0}" = 1 ] && exit 0

# --- measuring -------------------------------------------------------------
vols=""
mbs() {  # bytes seconds
    awk -v b="$1" -v t="$2" 'BEGIN { if (t > 0) printf "%.0f", b / t / 1e6; else print "-" }'
}
ratio() {  # a b
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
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
    t=$("$btime" -c "$out" "$runs" "$vekunace" t "$a" :: "$vekunace" x -y "$a" "$out" \
        :: libdeflate-gunzip -t "$gz" :: sh -c "libdeflate-gunzip -c '$gz' >'$out/gunzip.out'" \
        :: sh -c "cat ${vols:-'$a'}")
    ours_t=$(echo "$t" | sed -n 1p | cut -d' ' -f1)
    ours_x=$(echo "$t" | sed -n 2p | cut -d' ' -f1)
    ld_t=$(echo "$t" | sed -n 3p | cut -d' ' -f1)
    ld_x=$(echo "$t" | sed -n 4p | cut -d' ' -f1)
    rd=$(echo "$t" | sed -n 5p | cut -d' ' -f1)
    bad=$(echo "$t" | awk '$5 != 0' | wc -l)
    peak=$(peak_kib "$vekunace" x -y "$a" "$out/peak")
    rm -rf "$out"
    mt=$(mbs "$n" "$ours_t") mx=$(mbs "$n" "$ours_x") lt=$(mbs "$n" "$ld_t") lx=$(mbs "$n" "$ld_x")
    table_line "$*" \
        "$(ratio "$mt" "$lt")" "$(ratio "$mx" "$lx")" "$mt" "$lt" "$mx" "$lx" "$(mbs "$n" "$rd")" \
        "$peak" "$([ "$bad" -gt 0 ] && echo ' FAILED')"
}

echo
echo "# vekunace against libdeflate-gunzip"
echo
echo "$(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB RAM, Linux $(uname -r); $(date -u +%Y-%m-%d)"
echo
echo "MB/s of unpacked data (10^6 bytes/s), medians of whole-process runs; ratio = ours / libdeflate;"
mkdir -p "$out"
echo "t = test (decode, check, no output), x = extract to $out ($(df -P "$out" | awk 'NR==2 {print $1}'));"
echo "read = reading the archive file (cat, page cache): the I/O ceiling; peak = max RSS of vekunace x in KiB."
echo
echo "| input                        | ratio t | ratio x | ours t | ldef t | ours x | ldef x |  read | peak KiB |"
echo "|------------------------------|--------:|--------:|-------:|-------:|-------:|-------:|------:|---------:|"
for kind in text binary random; do
    for m in lz77 blocked; do
        for s in $sizes; do
            [ "$kind" = random ] && [ "$(bytes_of "$s")" -gt "$random_cap" ] && continue
            row "$in/$kind-$s-$m.ace" "$in/$kind-$s.raw.gz" "$(bytes_of "$s")" "$kind $m $s"
        done
    done
done
# Start-up: a one-entry archive of a few bytes, against a gzip file of
# the same bytes; the 1 MiB rows carry this cost.
printf 'start-up\n' >"$in/tiny.txt"
(cd "$in" && "$mkace" --method lz77 tiny.ace tiny.txt >/dev/null)
libdeflate-gzip -6 -c "$in/tiny.txt" >"$in/tiny.txt.gz"
st=$("$btime" 20 "$vekunace" t "$in/tiny.ace" :: libdeflate-gunzip -t "$in/tiny.txt.gz")
table_line "start-up (9 bytes), ms" \
    "$(ratio "$(echo "$st" | sed -n 2p | cut -d' ' -f1)" "$(echo "$st" | sed -n 1p | cut -d' ' -f1)")" "" \
    "$(echo "$st" | sed -n 1p | awk '{printf "%.2f", $1 * 1000}')" \
    "$(echo "$st" | sed -n 2p | awk '{printf "%.2f", $1 * 1000}')" "" "" "" "$(echo "$st" | sed -n 1p | cut -d' ' -f4)"
many_bytes=$(find "$in/many" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
row "$in/many.ace" "$in/many.tar.gz" "$many_bytes" "100,000 files lz77"
# Test only: deflate's side has no one-command extraction of 100,000 files
# into a fresh folder.
t=$(cd "$in" && "$btime" 3 "$vekunace" t "$in/many.ace" :: xargs -0 -a "$in/many-gz.list" libdeflate-gunzip -t)
ours_t=$(echo "$t" | sed -n 1p | cut -d' ' -f1)
ld_t=$(echo "$t" | sed -n 2p | cut -d' ' -f1)
mt=$(mbs "$many_bytes" "$ours_t") lt=$(mbs "$many_bytes" "$ld_t")
table_line "100,000 files, .gz each" \
    "$(ratio "$mt" "$lt")" "" "$mt" "$lt" "" "" "" "" "$(echo "$t" | awk '$5 != 0' | grep -q . && echo ' FAILED')"
solid_bytes=$(find "$in/many/d0" "$in/many/d1" "$in/many/d2" "$in/many/d3" "$in/many/d4" -type f -printf '%s\n' |
    awk '{s += $1} END {print s}')
row "$in/solid.ace" "$in/solid.tar.gz" "$solid_bytes" "5,000 files lz77 solid"
nvol=$(ls "$in"/multi.* | grep -v done | wc -l)
vols=$(ls "$in"/multi.* | grep -v done | tr '\n' ' ')
row "$in/multi.ace" "$in/text-$big.raw.gz" "$(bytes_of "$big")" "text lz77 $big, $nvol volumes"
vols=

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
for a in "text-$big-lz77.ace" "text-$big-blocked.ace" multi.ace many.ace; do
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
