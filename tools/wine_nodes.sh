#!/usr/bin/env bash
# Two pixvet2.exe runs at once under Wine on one copy of the bundled upload
# area and its one description file, as two nodes of a board would run
# them; the Linux pixvet2 runs twice, one after the other, on another copy.
# Fails unless both Windows runs end honestly (no code of 99 or more), no
# work file is left, every upload has the bytes of the Linux runs, and the
# description file has the same entry lines in the same order.
#   bash tools/wine_nodes.sh WINDOWS_PIXVET2_EXE LINUX_PIXVET2
set -euo pipefail
windows_program=$(realpath "$1")
linux_program=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/tools/lib.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "wine_nodes: $*"
  failures=$((failures + 1))
}

# The bundled area with forty copies of each sound graphic, so that the two
# nodes meet at every step.
cp -r "$source_dir/examples" "$scratch/area"
for file in "$scratch/area/upload"/*.GIF "$scratch/area/upload"/*.PNG \
  "$scratch/area/upload"/HARBOR.JPG; do
  for copy in $(seq 10 49); do cp "$file" "$(dirname "$file")/N$copy$(basename "$file")"; done
done
run_examples "$scratch/area" "$scratch/linux" "$linux_program" >/dev/null || true
(cd "$scratch/linux" && "$linux_program" -Cpixvet.cfg '-Fupload/*.*' -Dfiles.bbs -Q >/dev/null) || true

cp -r "$scratch/area" "$scratch/windows"
for node in 1 2; do
  (
    code=0
    cd "$scratch/windows"
    WINEDEBUG=-all "$wine" "$windows_program" -Cpixvet.cfg '-Fupload\*.*' -Dfiles.bbs -Q \
      >"$scratch/node$node.out" 2>&1 || code=$?
    echo "$code" >"$scratch/node$node.code"
  ) &
done
wait

for node in 1 2; do
  code=$(cat "$scratch/node$node.code")
  [ "$code" -lt 99 ] || fail "node $node ended with $code: $(tail -3 "$scratch/node$node.out")"
done
left=$(cd "$scratch/windows" && find . -name '~PIXVET*' | sort)
[ -z "$left" ] || fail "left over: $left"
# The moment of each run, which the comment templates write, masked.
mask_clock "$scratch/linux/upload" "$scratch/masked/linux" \
  "$scratch/windows/upload" "$scratch/masked/windows"
for file in "$scratch/masked/linux"/*; do
  name=$(basename "$file")
  if ! cmp -s "$file" "$scratch/masked/windows/$name"; then
    fail "upload/$name differs from the Linux runs' (or is missing)"
  fi
done
[ "$(ls "$scratch/linux/upload")" = "$(ls "$scratch/windows/upload")" ] ||
  fail "the upload folders hold other names: $(ls "$scratch/windows/upload" | tr '\n' ' ')"
# Entry lines begin in the first column; the information lines each
# handling appends may come in another number.
entries() { tr -d '\r' <"$1" | grep -v '^[[:space:]]' || true; }
if [ "$(entries "$scratch/linux/files.bbs")" != "$(entries "$scratch/windows/files.bbs")" ]; then
  fail "files.bbs: the entry lines differ"
  diff <(entries "$scratch/linux/files.bbs") <(entries "$scratch/windows/files.bbs") || true
fi
if [ "$failures" -ne 0 ]; then
  for node in 1 2; do
    echo "node $node:"
    cat "$scratch/node$node.out"
  done
  exit 1
fi
echo "wine_nodes: two nodes at once left what two runs in turn leave"
