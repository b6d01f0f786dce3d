#!/usr/bin/env bash
# Lays out every C++ file of the tree as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | xargs -r clang-format -i
