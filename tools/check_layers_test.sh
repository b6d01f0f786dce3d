#!/usr/bin/env bash
# The layering check tested: a copy of the tree's rooms passes it, and each
# deliberate violation, put into a fresh copy, makes it fail, naming the
# file and counting that one violation. The tree itself is never touched.
# Usage: check_layers_test.sh [TREE]   (the tree this script is in by default)
set -uo pipefail
tree=$(realpath "${1:-$(dirname "$0")/..}")
check="$tree/tools/check_layers.sh"
rooms="platform vocabulary config formats variables comments describe report run"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/pristine"
for room in $rooms; do
  [ -d "$tree/$room" ] && cp -r "$tree/$room" "$scratch/pristine/"
done

failures=0
fail() {
  echo "check_layers_test: $*"
  failures=$((failures + 1))
}

if ! output=$(bash "$check" "$scratch/pristine" 2>&1); then
  echo "$output"
  echo "check_layers_test: the copy of the tree fails before any violation is put in"
  exit 1
fi

# Each case: the folder whose first source file gets the line, the line, and
# what it breaks. A folder missing from the tree is a failure: the case
# would otherwise pass without being tried.
cases=(
  "formats|#include <unistd.h>|a logic room includes a POSIX header"
  "comments|#include \"platform/posix/path_posix.h\"|a logic room includes a form's header"
  "platform/posix|#include \"formats/gif.h\"|a form includes a logic room"
  "platform/dos|#include \"platform/posix/pc_posix.h\"|a form includes another form's folder"
  "formats|#include \"run/pipeline.h\"|a room includes the room at the top"
  "platform/win32|#include \"platform/os2/target_os2.h\"|a form includes a target's folder"
  "platform/os2|#include \"vocabulary/codes.h\"|a target includes a logic room"
  "platform|#include <windows.h>|a shared platform file includes a Windows header"
  "platform|#include \"platform/win32/win32.h\"|a shared platform file includes a form's header"
  "run|#include \"platform/search_results.h\"|the logic includes a platform header not meant for it"
  "report|#  include <sys/stat.h>|a logic room includes a POSIX header, spaced"
  "variables|#include <Windows.h>|a logic room includes a Windows header, in capitals"
  "describe|#include <platform/win32/win32.h>|a logic room includes a form's header in brackets"
  "describe|#include \"comments/comment.h\"|describe/ includes comments/"
  "config|#include \"gif.h\"|a quoted include that names no room"
  "vocabulary|#include \"tests/support/bytes.h\"|the product includes the tests"
  "vocabulary|// the run_state is not ours|a room below run/ names the run state"
)

n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r folder line what <<<"$entry"
  n=$((n + 1))
  copy="$scratch/case$n"
  cp -r "$scratch/pristine" "$copy"
  victim=$(cd "$copy" && find "$folder" -maxdepth 1 -name '*.cpp' | LC_ALL=C sort | head -n 1)
  if [ -z "$victim" ]; then
    fail "$what: no source file in $folder/ to put it in"
    continue
  fi
  printf '%s\n' "$line" >>"$copy/$victim"
  output=$(bash "$check" "$copy" 2>&1)
  code=$?
  if [ "$code" -eq 0 ]; then
    fail "$what ($victim: $line): the check passed"
  elif ! grep -qF "layering: $victim:" <<<"$output"; then
    fail "$what ($victim: $line): the check failed without naming $victim: $output"
  elif ! grep -qx 'layering: 1 violation(s)' <<<"$output"; then
    fail "$what ($victim: $line): one violation put in, but the check said: $output"
  fi
  rm -rf "$copy"
done

if [ "$failures" -ne 0 ]; then
  echo "check_layers_test: $failures of $n violations not caught as they should be"
  exit 1
fi
echo "check_layers_test: the copy passes; each of $n violations fails it, naming its file"
