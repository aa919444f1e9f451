#!/usr/bin/env bash
# Sets up the machine if needed, builds, and runs the demo: vekunace lists
# the bundled sample archive and extracts it. Needs no display and no input.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${VEK_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=(vekunace)
if [ -d "$build/samples" ]; then targets+=(sample_archive); fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

vekunace="$build/tools/vekunace/vekunace"
sample="$build/samples/sample.ace"
if [ ! -f "$sample" ]; then
  echo "run-demo: the sample archive $sample is not part of this build yet (target sample_archive)." >&2
  exit 1
fi
out="$build/demo-output"
rm -rf "$out"
echo "== vekunace l $sample"
"$vekunace" l "$sample" </dev/null
echo
echo "== vekunace x -y $sample $out"
"$vekunace" x -y "$sample" "$out" </dev/null
echo
echo "== extracted files"
(cd "$out" && find . -type f | sort | xargs ls -l)
