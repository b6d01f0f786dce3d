#!/usr/bin/env bash
# Builds pixvet2 and runs it on a copy of the bundled sample upload area;
# with --windows, builds pixvet2.exe and runs that under Wine instead.
set -euo pipefail
cd "$(dirname "$0")/.."
windows=false
case "${1:-}" in
  --windows) windows=true ;;
  "") ;;
  *) echo "usage: bash tools/demo.sh [--windows]" >&2; exit 2 ;;
esac
bash tools/setup.sh
if $windows; then
  # Wine makes its prefix at its first start (about ten seconds), once.
  WINEDEBUG=-all /usr/lib/wine/wine64 wineboot --init
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build-windows -j"$(nproc)" --target pixvet2
  program=(env WINEDEBUG=-all /usr/lib/wine/wine64 ../build-windows/pixvet2.exe)
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j"$(nproc)" --target pixvet2
  program=(../build/pixvet2)
fi
rm -rf scratch
cp -r examples scratch
cd scratch
set +e
"${program[@]}" -Cpixvet.cfg -Fupload/*.* -Dfiles.bbs
code=$?
set -e
echo "(exit code $code; see scratch/PIXVET.LOG, scratch/PIXVET.JSN, scratch/COMMENTS.LOG and the rewritten scratch/files.bbs)"
