#!/usr/bin/env bash
# Sets up the machine if needed, builds, and runs the demo host vekdemo.
# Without a display (no DISPLAY or WAYLAND_DISPLAY), or with --headless, it
# runs a scripted session on the bundled sample archive: it prints the
# listing and the component's events and writes PNGs of the main window and
# of each dialog into build/demo-png (needs no input). With a display it
# opens the window. Other arguments go to vekdemo: an archive path (without
# a display: tested and extracted unattended into build/demo-png, exit
# status 0 when that worked) and --password PW.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${VEK_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target vekdemo

out="$build/demo-png"
exec "$build/examples/vekdemo" --out "$out" "$@" </dev/null
