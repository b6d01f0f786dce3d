#!/usr/bin/env bash
# Builds pixvet2 and runs it on a copy of the bundled sample upload area.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target pixvet2
rm -rf scratch
cp -r examples scratch
cd scratch
set +e
../build/pixvet2 -Cpixvet.cfg -Fupload/*.* -Dfiles.bbs
code=$?
set -e
echo "(exit code $code; see scratch/PIXVET.LOG, scratch/PIXVET.JSN, scratch/COMMENTS.LOG and the rewritten scratch/files.bbs)"
