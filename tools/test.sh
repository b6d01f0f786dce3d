#!/usr/bin/env bash
# Builds both programs and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
bash tools/setup.sh demo test
configure_linux "$PWD" build
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
