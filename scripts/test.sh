#!/usr/bin/env bash
# Sets up the machine if needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${VEK_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_REQUIRE_FIXTURES="${VEK_REQUIRE_FIXTURES:-OFF}"
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600 || status=1
# The library and its tests built for Windows, run under Wine.
./scripts/test-windows.sh || status=1
exit $status
