#!/usr/bin/env bash
# Fails when a room includes a room above it, when comments/ and describe/
# include each other, or when a logic room below run/ names the run state.
# The rooms from the bottom: platform, vocabulary, config, then formats and
# variables side by side, comments, describe, report, run.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

rank() {
  case "$1" in
    platform) echo 0 ;;
    vocabulary) echo 1 ;;
    config) echo 2 ;;
    formats | variables) echo 3 ;;
    comments) echo 4 ;;
    describe) echo 5 ;;
    report) echo 6 ;;
    run) echo 7 ;;
    *) echo -1 ;;
  esac
}

failures=0
fail() {
  echo "layering: $*"
  failures=$((failures + 1))
}

for room in platform vocabulary config formats variables comments describe report run; do
  [ -d "$room" ] || continue
  own=$(rank "$room")
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -n 's/.*#include "\([a-z]*\)\/.*/\1/p' <<<"$line")
    [ -n "$target" ] || continue
    [ "$target" = "$room" ] && continue
    other=$(rank "$target")
    if [ "$other" -lt 0 ]; then
      fail "$file includes $target/, which is no room of the program"
    elif [ "$other" -gt "$own" ]; then
      fail "$file ($room) includes $target/, a room above it"
    elif [ "$other" -eq "$own" ]; then
      fail "$file ($room) includes $target/, a room beside it"
    fi
    if { [ "$room" = describe ] && [ "$target" = comments ]; } ||
       { [ "$room" = comments ] && [ "$target" = describe ]; }; then
      fail "$file: describe/ and comments/ must not include each other"
    fi
  done < <(grep -rHn '#include "' "$room" --include='*.h' --include='*.cpp')
done

for room in vocabulary config formats variables comments describe report; do
  [ -d "$room" ] || continue
  while IFS= read -r line; do
    fail "$line: only run/ touches the run state"
  done < <(grep -rHnw 'run_state' "$room" --include='*.h' --include='*.cpp')
done

if [ "$failures" -ne 0 ]; then
  echo "layering: $failures violation(s)"
  exit 1
fi
echo "layering: every room includes only itself and the rooms below it"
