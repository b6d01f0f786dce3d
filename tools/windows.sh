#!/usr/bin/env bash
# Cross-builds pixvet2.exe with MinGW-w64 and runs its tests under Wine,
# among them the comparison of its run on the bundled upload area with the
# Linux pixvet2's.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
bash tools/setup.sh demo test windows
# The Linux pixvet2 that the comparison runs beside it.
configure_linux "$PWD" build
cmake --build build -j"$jobs" --target pixvet2
wine_start
configure_windows "$PWD" build-windows -DPIXVET_LINUX_PIXVET2="$PWD/build/pixvet2"
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --output-on-failure -j"$jobs"
