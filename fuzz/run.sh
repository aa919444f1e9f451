#!/bin/sh
# run.sh TARGET SECONDS - fuzzes one target (open, test, extract or sink) for a
# given time.
#
# Builds the sanitized fuzzers in $VEK_FUZZ_BUILD (default build-fuzz, with
# clang), keeps the growing corpus in $VEK_FUZZ_BUILD/corpus-TARGET (seeded
# from fuzz/corpus, fuzz/regressions and the shared fixtures, read in place)
# and crash cases in $VEK_FUZZ_BUILD/artifacts-TARGET/. FUZZ_JOBS=N runs N
# worker processes (libFuzzer's fork mode). The log goes to
# $VEK_FUZZ_BUILD/TARGET.log; its last lines carry the execution count.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: fuzz/run.sh open|test|extract|sink SECONDS" >&2
    exit 2
fi
target=$1
seconds=$2
case $target in open|test|extract|sink) ;; *) echo "unknown target: $target" >&2; exit 2 ;; esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEK_FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}
fixtures=$(cd "$root/.." && pwd)/shared/fixtures/ace

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVEK_BUILD_FUZZERS=ON -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_GUI=OFF -DVEK_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target "${target}_fuzzer" -j 4 >/dev/null

corpus=$build/corpus-$target
artifacts=$build/artifacts-$target
mkdir -p "$corpus" "$artifacts"
seeds="$root/fuzz/corpus"
[ -d "$root/fuzz/regressions" ] && seeds="$seeds $root/fuzz/regressions"
[ -d "$fixtures" ] && seeds="$seeds $fixtures"

parallel=""
[ "$jobs" -gt 1 ] && parallel="-fork=$jobs -ignore_crashes=1"

# shellcheck disable=SC2086  # $seeds and $parallel are word lists
exec "$build/fuzz/${target}_fuzzer" $parallel \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=262144 \
    -dict="$root/fuzz/ace.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$corpus" $seeds >"$build/$target.log" 2>&1
