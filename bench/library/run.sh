#!/bin/sh
# bench/library/run.sh - the library's rows: listing 100,000 entries through
# the C interface (microseconds an entry), and 5,000 distinct folders 400
# deep extracted (seconds, peak memory).
#
#   bench/library/run.sh [BUILD_DIR]    default build-bench, built Release
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build-bench}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j 4 --target bench_library >/dev/null
# On tmpfs: 2,000,000 folders on a disk would measure the disk.
[ -z "${TMPDIR:-}" ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/library/bench_library" listing 100000 7
"$build/bench/library/bench_library" folders 5000 400
