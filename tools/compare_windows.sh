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
source "$source_dir/tools/lib.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_on_copy() {  # name, program...
  local name=$1
  shift
  local code=0
  run_examples "$source_dir/examples" "$scratch/$name" "$@" >"$scratch/$name.out" || code=$?
  echo "$code" >"$scratch/$name.code"
}

run_on_copy linux "$linux_program"
run_on_copy windows run_wine "$windows_program"

compare_runs compare_windows Linux "$scratch/linux" Windows "$scratch/windows"
if [ "$differences" -ne 0 ]; then
  echo "compare_windows: $differences difference(s)"
  exit 1
fi
echo "compare_windows: same console output, exit code ($(cat "$scratch/linux.code")) and" \
  "$compared_files files"
