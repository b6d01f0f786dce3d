#!/usr/bin/env bash
# Builds pixvet2 and runs it on a copy of the bundled sample upload area;
# with --windows, builds pixvet2.exe and runs that under Wine instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
windows=false
case "${1:-}" in
  --windows) windows=true ;;
  "") ;;
  *) echo "usage: bash tools/demo.sh [--windows]" >&2; exit 2 ;;
esac
# Only what the program needs: no tests, so no test framework, in build
# folders of their own that leave the test builds' settings alone.
if $windows; then
  bash tools/setup.sh demo windows
  wine_start
  configure_windows "$PWD" build-demo-windows -DPIXVET_TESTS=OFF
  cmake --build build-demo-windows -j"$jobs" --target pixvet2
  program=(run_wine "$PWD/build-demo-windows/pixvet2.exe")
else
  bash tools/setup.sh demo
  configure_linux "$PWD" build-demo -DPIXVET_TESTS=OFF
  cmake --build build-demo -j"$jobs" --target pixvet2
  program=("$PWD/build-demo/pixvet2")
fi
code=0
run_examples examples scratch "${program[@]}" || code=$?
echo "(exit code $code; see scratch/PIXVET.LOG, scratch/PIXVET.JSN, scratch/COMMENTS.LOG and the rewritten scratch/files.bbs)"
