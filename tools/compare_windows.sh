#!/usr/bin/env bash
# Runs pixvet2.exe under Wine on one copy of the bundled upload area and the
# Linux pixvet2 on another, and fails unless both print the same, exit with
# the same code and leave the same files with the same bytes. The clock
# reading that each run writes into its logs and comments is masked.
#   bash tools/compare_windows.sh WINDOWS_PIXVET2_EXE LINUX_PIXVET2
set -euo pipefail
windows_program=$(realpath "$1")
linux_program=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
wine=${WINE:-/usr/lib/wine/wine64}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_on_copy() {  # name, program...
  local name=$1
  shift
  cp -r "$source_dir/examples" "$scratch/$name"
  local code=0
  (cd "$scratch/$name" && "$@" -Cpixvet.cfg -Fupload/*.* -Dfiles.bbs >"$scratch/$name.out") ||
    code=$?
  echo "$code" >"$scratch/$name.code"
}

# What only the moment of the run decides: HH:MM:SS of the clock, and in a
# PNG the CRC of a chunk that holds it.
mask_clock() {
  python3 - "$1" <<'PY'
import re, sys
clock = re.compile(rb"[0-9]{2}:[0-9]{2}:[0-9]{2}")
data = open(sys.argv[1], "rb").read()
if data.startswith(b"\x89PNG\r\n\x1a\n"):
    out, at = bytearray(data[:8]), 8
    while at + 12 <= len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        end = at + 12 + length
        if end > len(data):
            break
        chunk = data[at + 8:at + 8 + length]
        masked = clock.sub(b"hh:mm:ss", chunk)
        crc = data[end - 4:end] if masked == chunk else b"crc?"
        out += data[at:at + 8] + masked + crc
        at = end
    data = bytes(out) + data[at:]
else:
    data = clock.sub(b"hh:mm:ss", data)
sys.stdout.buffer.write(data)
PY
}

run_on_copy linux "$linux_program"
WINEDEBUG=-all run_on_copy windows "$wine" "$windows_program"

failures=0
differs() {
  echo "compare_windows: $*"
  failures=$((failures + 1))
}
cmp -s "$scratch/linux.code" "$scratch/windows.code" ||
  differs "exit codes differ: Linux $(cat "$scratch/linux.code"), Windows $(cat "$scratch/windows.code")"
if ! cmp -s <(mask_clock "$scratch/linux.out") <(mask_clock "$scratch/windows.out"); then
  differs "console output differs:"
  diff <(mask_clock "$scratch/linux.out") <(mask_clock "$scratch/windows.out") | cat -A | head -40
fi
linux_files=$(cd "$scratch/linux" && find . -type f | LC_ALL=C sort)
windows_files=$(cd "$scratch/windows" && find . -type f | LC_ALL=C sort)
if [ "$linux_files" != "$windows_files" ]; then
  differs "the runs left different files:"
  diff <(echo "$linux_files") <(echo "$windows_files") || true
fi
while IFS= read -r file; do
  [ -f "$scratch/windows/$file" ] || continue
  cmp -s <(mask_clock "$scratch/linux/$file") <(mask_clock "$scratch/windows/$file") ||
    differs "$file differs"
done <<<"$linux_files"

if [ "$failures" -ne 0 ]; then
  echo "compare_windows: $failures difference(s)"
  exit 1
fi
echo "compare_windows: same console output, exit code ($(cat "$scratch/linux.code")) and" \
  "$(wc -l <<<"$linux_files") files"
