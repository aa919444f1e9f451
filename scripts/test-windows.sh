#!/usr/bin/env bash
# Cross-builds the library (and its Windows tests) for x64 and x86 with
# MinGW-w64 and runs the tests under Wine, each target in a Wine prefix of
# its own inside its build folder. Called by test.sh; usable alone
# (VEK_JOBS: parallel jobs, all processors unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VEK_BUILD_DIR:-build}
jobs=${VEK_JOBS:-$(nproc)}
export WINEDEBUG=-all
# What mkace.exe writes is also read back by the Linux build's vekunace,
# when test.sh has built it.
host_vekunace=
if [ -x "$build/tools/vekunace/vekunace" ]; then
  host_vekunace="$PWD/$build/tools/vekunace/vekunace"
fi
status=0
for target in x86_64 i686; do
  dir="$build/windows-$target"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-$target.cmake" \
    -DVEK_REQUIRE_FIXTURES="${VEK_REQUIRE_FIXTURES:-OFF}" -DVEK_HOST_VEKUNACE="$host_vekunace"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 || status=1
  # Wine's server of the prefix would outlive the run.
  WINEPREFIX="$PWD/$dir/wineprefix" wineserver -k 2>/dev/null || true
done
exit $status
