#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as .clang-format lays it out.
#   check_format.sh CLANG_FORMAT SOURCE_DIR
# In a clone the tracked files are checked; in a tree that is not one (an
# unpacked archive) every C++ file outside the build and scratch folders.
set -euo pipefail
clang_format="$1"
cd "$2"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h')
else
  files=$(find . \( -path './build*' -o -path ./scratch -o -path ./fuzz-corpora -o -path ./.git \) \
            -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort)
fi
[ -n "$files" ] || { echo "formatting: no C++ files found in $2"; exit 1; }
xargs "$clang_format" --dry-run -Werror <<<"$files" ||
  { echo "formatting: run tools/format.sh"; exit 1; }
echo "formatting: the tree is as .clang-format lays it out ($(wc -l <<<"$files") files)"
