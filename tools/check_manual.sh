#!/usr/bin/env bash
# Checks the built manual pages: groff renders them without a warning, and
# they (and the README) list every configuration keyword the reader knows,
# every result code and every exit code of the sources.
# Usage: check_manual.sh MAN_DIR SOURCE_DIR
set -euo pipefail
man_dir=$1
source_dir=$2
status=0

keywords=$(grep -oE '\{"[A-Z_]+",|keyword, "[A-Z_]+"\)' "$source_dir/config/settings.cpp" |
           grep -oE '[A-Z_]{3,}' | sort -u)
results=$(grep -oE '= -[0-9]+,' "$source_dir/vocabulary/record.h" | grep -oE '[0-9]+' | sort -un)
exits=$(grep -oE '= [0-9]{3},' "$source_dir/vocabulary/codes.h" | grep -oE '[0-9]+' | sort -un)
[ -n "$keywords" ] && [ -n "$results" ] && [ -n "$exits" ] || { echo "nothing found to check"; exit 1; }

for page in "$man_dir/pixvet2.1" "$man_dir/pixvet.1"; do
  warnings=$(groff -ww -z -man "$page" 2>&1 || echo "groff failed")
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"
    status=1
  fi
  for keyword in $keywords; do
    grep -qE "^\.BI $keyword " "$page" || { echo "$page: keyword $keyword missing"; status=1; }
  done
  for code in 0 $results $exits; do
    grep -qxE "\.B $code" "$page" || { echo "$page: code $code missing"; status=1; }
  done
  grep -qE '^\.B (GOOD|FAIL)_ERRLEV$' "$page" || { echo "$page: errorlevels missing"; status=1; }
done

for code in $results $exits; do
  grep -qE "^\| $code \|" "$source_dir/README.md" || { echo "README.md: code $code missing"; status=1; }
done
exit $status
