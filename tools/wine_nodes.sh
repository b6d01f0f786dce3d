#!/usr/bin/env bash
# Two pixvet2.exe runs at once under Wine in one upload folder with its one
# description file, as two nodes of a board would run them; the Linux
# pixvet2 runs the same two, one after the other, on another copy. First
# both nodes check the whole folder; then, in three rounds, each checks the
# uploads of its own caller (X*.*, Y*.*) with a log of its own, so that the
# two really rewrite at the same moment beside each other. Fails unless
# both Windows runs end honestly (no code of 99 or more), no work file is
# left, every upload has the bytes of the Linux runs, the description file
# has the same entry lines in the same order and, in the rounds, a node
# reports nothing but the retries of a file the other one held.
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

# The bundled area with forty copies of each sound graphic for the whole
# folder, so that the two nodes meet at every step.
cp -r "$source_dir/examples" "$scratch/whole"
for file in "$scratch/whole/upload"/*.GIF "$scratch/whole/upload"/*.PNG \
  "$scratch/whole/upload"/HARBOR.JPG; do
  for copy in $(seq 10 49); do cp "$file" "$(dirname "$file")/N$copy$(basename "$file")"; done
done
# For the callers, twenty copies each with their entries in the
# description file. Each node's configuration names logs of its own and
# does not pause: a node's log is held for the whole run and would make the
# other wait for it to end.
cp -r "$source_dir/examples" "$scratch/callers"
for file in "$scratch/callers/upload"/*.GIF "$scratch/callers/upload"/*.PNG \
  "$scratch/callers/upload"/HARBOR.JPG; do
  name=$(basename "$file")
  for node in X Y; do
    for copy in $(seq 10 29); do
      cp "$file" "$scratch/callers/upload/$node$copy$name"
      printf '%-17s Copy %s of %s\r\n' "$node$copy$name" "$copy" "$name" \
        >>"$scratch/callers/files.bbs"
    done
  done
done
for node in 1 2; do
  sed -E -e "s/^(LOG_FILE +)pixvet\.log/\1node$node.log/" \
    -e "s/^(JSON_LOG +)pixvet\.jsn/\1node$node.jsn/" \
    -e "s/^(CMT_LOG_FILE +)comments\.log/\1node$node.cmt/" \
    -e "s/^(ERROR_PAUSE +)[0-9]+/\10/" "$scratch/callers/pixvet.cfg" \
    >"$scratch/callers/node$node.cfg"
  [ "$(grep -cE "^(LOG_FILE|JSON_LOG|CMT_LOG_FILE) +node$node\.|^ERROR_PAUSE +0" \
    "$scratch/callers/node$node.cfg")" -eq 4 ] || {
    echo "wine_nodes: the sample configuration no longer has its log and pause lines"
    exit 1
  }
done

# One round on a copy of AREA: the Linux runs in turn on one, then the two
# Windows nodes at once on another, node N with configuration CONFIG_N and
# the uploads FILES_N (a pattern in upload/). REPORTS: "any", or "retries"
# when a node may report nothing but the retries of a file the other held.
round() {  # label area reports config_1 files_1 config_2 files_2
  local label=$1 area=$2 reports=$3 node
  local -a configs=("$4" "$6") files=("$5" "$7")
  rm -rf "$scratch/linux" "$scratch/windows" "$scratch/masked"
  cp -r "$area" "$scratch/linux"
  cp -r "$area" "$scratch/windows"
  for node in 0 1; do
    (cd "$scratch/linux" && "$linux_program" "-C${configs[$node]}" "-Fupload/${files[$node]}" \
      -Dfiles.bbs -Q >/dev/null) || true
  done
  for node in 0 1; do
    (
      code=0
      cd "$scratch/windows"
      WINEDEBUG=-all "$wine" "$windows_program" "-C${configs[$node]}" \
        "-Fupload\\${files[$node]}" -Dfiles.bbs -Q >"$scratch/node$node.out" 2>&1 || code=$?
      echo "$code" >"$scratch/node$node.code"
    ) &
  done
  wait

  local before=$failures code left name file told
  for node in 0 1; do
    code=$(cat "$scratch/node$node.code")
    [ "$code" -lt 99 ] ||
      fail "$label: node $((node + 1)) ended with $code: $(tail -3 "$scratch/node$node.out")"
  done
  left=$(cd "$scratch/windows" && find . -name '~PIXVET*' | sort)
  [ -z "$left" ] || fail "$label: left over: $left"
  # The moment of each run, which the comment templates write, masked.
  mask_clock "$scratch/linux/upload" "$scratch/masked/linux" \
    "$scratch/windows/upload" "$scratch/masked/windows"
  for file in "$scratch/masked/linux"/*; do
    name=$(basename "$file")
    if ! cmp -s "$file" "$scratch/masked/windows/$name"; then
      fail "$label: upload/$name differs from the Linux runs' (or is missing)"
    fi
  done
  [ "$(ls "$scratch/linux/upload")" = "$(ls "$scratch/windows/upload")" ] ||
    fail "$label: the upload folders hold other names: $(ls "$scratch/windows/upload" | tr '\n' ' ')"
  # Entry lines begin in the first column; the information lines each
  # handling appends may come in another number.
  entries() { tr -d '\r' <"$1" | grep -v '^[[:space:]]' || true; }
  if [ "$(entries "$scratch/linux/files.bbs")" != "$(entries "$scratch/windows/files.bbs")" ]; then
    fail "$label: files.bbs: the entry lines differ"
    diff <(entries "$scratch/linux/files.bbs") <(entries "$scratch/windows/files.bbs") || true
  fi
  # A node on its own caller's uploads meets the other only at the work
  # files and the description file: a step that failed there is told by a
  # report, even where the bytes came out right.
  if [ "$reports" = retries ]; then
    for node in 0 1; do
      told=$(tr -d '\r' <"$scratch/node$node.out" | grep -E '^ +(ERROR|WARNING):' |
        grep -vE '^ +ERROR: Can.t open .*\.\.\.retry [0-9]+$' || true)
      [ -z "$told" ] || fail "$label: node $((node + 1)) reported: $told"
    done
  fi
  if [ "$failures" -ne "$before" ]; then
    for node in 0 1; do
      echo "$label, node $((node + 1)):"
      cat "$scratch/node$node.out"
    done
  fi
}

round "whole folder" "$scratch/whole" any pixvet.cfg '*.*' pixvet.cfg '*.*'
# Where a held work name was not waited for, every such round left a file
# unrewritten with a report; three rounds, for a fault that comes rarely.
for number in 1 2 3; do
  round "own callers, round $number" "$scratch/callers" retries node1.cfg 'X*.*' node2.cfg 'Y*.*'
done
[ "$failures" -eq 0 ] || exit 1
echo "wine_nodes: two nodes at once left what two runs in turn leave, and reported no failed step"
