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
bash tools/setup.sh
if $windows; then
  wine_start
  configure_windows "$PWD" build-windows
  cmake --build build-windows -j"$jobs" --target pixvet2
  program=(run_wine "$PWD/build-windows/pixvet2.exe")
else
  configure_linux "$PWD" build
  cmake --build build -j"$jobs" --target pixvet2
  program=("$PWD/build/pixvet2")
fi
code=0
run_examples examples scratch "${program[@]}" || code=$?
echo "(exit code $code; see scratch/PIXVET.LOG, scratch/PIXVET.JSN, scratch/COMMENTS.LOG and the rewritten scratch/files.bbs)"
