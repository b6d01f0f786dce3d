#!/usr/bin/env bash
# Cross-builds pixvet2.exe with MinGW-w64 and runs its tests under Wine,
# among them the comparison of its run on the bundled upload area with the
# Linux pixvet2's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=${JOBS:-$(nproc)}
# The Linux pixvet2 that the comparison runs beside it.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs" --target pixvet2
# Wine makes its prefix at its first start, once; made here, it costs no
# test its time limit.
WINEDEBUG=-all /usr/lib/wine/wine64 wineboot --init
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXVET_LINUX_PIXVET2="$PWD/build/pixvet2"
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --output-on-failure -j"$jobs"
