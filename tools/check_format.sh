#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as .clang-format lays it out.
#   check_format.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format="$1"
cd "$2"
git ls-files '*.cpp' '*.h' 2>/dev/null | xargs -r "$clang_format" --dry-run -Werror ||
  { echo "formatting: run tools/format.sh"; exit 1; }
echo "formatting: the tree is as .clang-format lays it out"
