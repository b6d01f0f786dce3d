#!/usr/bin/env bash
# Runs the upload-tester wrapper of docs/boards.md, as a sysop would copy it,
# on a table of uploads and checks the exit code a board gets for each.
# The wrapper is the indented block after the line
#   <!-- tools/check_boards.sh runs this wrapper -->
# its /usr/bin/pixvet2 and /bbs/pixvet/ become PROGRAM and a scratch folder.
#   check_boards.sh BOARDS_MD PROGRAM EXAMPLES_DIR
set -euo pipefail
doc=$1
program=$(realpath "$2")
examples=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/pixvet" "$work/uploads" "$work/cwd"
awk '/^<!-- tools\/check_boards.sh runs this wrapper -->$/ { found = 1; next }
     found && /^    / { print substr($0, 5); body = 1; next }
     found && body && !/^$/ { exit }' "$doc" |
  sed -e "s|/usr/bin/pixvet2|$program|g" -e "s|/bbs/pixvet/|$work/pixvet/|g" \
    >"$work/pixvet-test"
if ! grep -q "$program" "$work/pixvet-test"; then
  echo "$doc: no wrapper found after the marker line"
  exit 1
fi
printf 'ERROR_PAUSE 0\nLONG_NAMES Y\n' >"$work/pixvet/pixvet.cfg"

good=$examples/upload/SUNSET.GIF
cd "$work/uploads"
cp "$good" "Sunset at Sea.gif"
head -c 100 "$good" >"broken pic.gif"
cp "$good" "what?.gif"
cp "$good" "whatx.gif"
cp "$good" "Harbor.gif"
cp "$good" "HARBOR.GIF"
cp "$good" "$work/cwd/@art.gif"
mkdir "folder.gif"

failed=0
runs=0
# upload (as the board passes it) | exit the board must get
while IFS='|' read -r upload want; do
  runs=$((runs + 1))
  set +e
  (cd "$work/cwd" && sh "$work/pixvet-test" "$upload")
  got=$?
  set -e
  if [ "$got" != "$want" ]; then
    echo "wrapper on '$upload': exit $got, the page says $want"
    failed=$((failed + 1))
  fi
done <<EOF
$work/uploads/Sunset at Sea.gif|0
$work/uploads/broken pic.gif|1
$work/uploads/gone.gif|1
$work/uploads/folder.gif|1
$work/uploads/what?.gif|1
$work/uploads/Harbor.gif|1
@art.gif|0
EOF
if [ ! -s "$work/pixvet/console.log" ]; then
  echo "the wrapper wrote no console report to its log"
  failed=$((failed + 1))
fi
echo "$(basename "$doc"): wrapper run on $runs uploads, $failed failed"
[ "$failed" -eq 0 ]
