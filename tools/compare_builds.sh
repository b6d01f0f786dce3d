#!/usr/bin/env bash
# Runs the programs of two source trees side by side -- pixvet2, pixvet and
# pixvet2.exe under Wine -- on fresh copies of the sample area and of the
# real-file test data, under each keyword combination and switch the tests
# use, and fails unless each old run and its new twin print the same, exit
# with the same code and leave the same files with the same bytes and stamps.
# The clock is masked: HH:MM:SS, the day of the run, and the CRC of a PNG
# chunk that holds them. The inputs come from OLD_TREE.
#   bash tools/compare_builds.sh [option...] OLD_TREE NEW_TREE
#   --build                  configure and build the programs first
#   --old-build DIR          OLD_TREE's Linux build (default OLD_TREE/build)
#   --old-windows-build DIR  its MinGW build (default OLD_TREE/build-windows)
#   --new-build DIR, --new-windows-build DIR   the same for NEW_TREE
#   --no-windows             leave pixvet2.exe out
#   --only NAME              only the combinations whose name holds NAME
#   --keep                   keep the runs' folders and say where
set -euo pipefail
source "$(dirname "$0")/lib.sh"

usage() {
  sed -n 's/^#   //p' "$0" >&2
  exit 2
}
build=false windows=true keep=false only=""
old_build="" old_windows_build="" new_build="" new_windows_build=""
trees=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=true ;;
    --no-windows) windows=false ;;
    --keep) keep=true ;;
    --only) only=${2:?}; shift ;;
    --old-build) old_build=${2:?}; shift ;;
    --old-windows-build) old_windows_build=${2:?}; shift ;;
    --new-build) new_build=${2:?}; shift ;;
    --new-windows-build) new_windows_build=${2:?}; shift ;;
    -*) usage ;;
    *) trees+=("$1") ;;
  esac
  shift
done
[ ${#trees[@]} -eq 2 ] || usage
old_tree=$(realpath "${trees[0]}")
new_tree=$(realpath "${trees[1]}")
old_build=$(realpath -m "${old_build:-$old_tree/build}")
old_windows_build=$(realpath -m "${old_windows_build:-$old_tree/build-windows}")
new_build=$(realpath -m "${new_build:-$new_tree/build}")
new_windows_build=$(realpath -m "${new_windows_build:-$new_tree/build-windows}")

if $build; then
  for side in "$old_tree $old_build $old_windows_build" "$new_tree $new_build $new_windows_build"; do
    read -r tree linux_dir windows_dir <<<"$side"
    configure_linux "$tree" "$linux_dir"
    cmake --build "$linux_dir" -j"$jobs" --target pixvet2 pixvet
    if $windows; then
      configure_windows "$tree" "$windows_dir"
      cmake --build "$windows_dir" -j"$jobs" --target pixvet2
    fi
  done
fi

# build name, old program, new program; pixvet2.exe runs under Wine.
programs=("pixvet2 $old_build/pixvet2 $new_build/pixvet2"
          "pixvet $old_build/pixvet $new_build/pixvet")
$windows && programs+=("pixvet2.exe $old_windows_build/pixvet2.exe $new_windows_build/pixvet2.exe")
for entry in "${programs[@]}"; do
  read -r _ old_program new_program <<<"$entry"
  for program in "$old_program" "$new_program"; do
    [ -x "$program" ] || { echo "compare_builds: no program $program (try --build)" >&2; exit 2; }
  done
done
$windows && wine_start

scratch=$(mktemp -d)
$keep || trap 'rm -rf "$scratch"' EXIT

# The two sample areas: examples/ as it is, and a copy of it whose upload
# folder holds the files that real encoders wrote, each with an entry in
# files.bbs. Each goes in under an upper-case 8.3 name, which both programs
# see; one with a longer name also goes in as it is, which only pixvet2
# sees.
mkdir "$scratch/areas"
cp -r "$old_tree/examples" "$scratch/areas/examples"
cp -r "$old_tree/examples" "$scratch/areas/data"
rm -f "$scratch/areas/data/upload/"*
{
  printf 'Files that real encoders wrote\r\n\r\n'
  number=0
  for file in "$old_tree"/tests/data/*.{gif,jpg,bmp,png}; do
    name=$(basename "$file")
    stem=${name%.*}
    short=${name^^}
    if [ ${#stem} -gt 8 ]; then
      number=$((number + 1))
      short=${stem:0:6}~$number.${name##*.}
      short=${short^^}
      cp "$file" "$scratch/areas/data/upload/$name"
      printf '%-12s%9d  05-17-96  %s\r\n' "${name^^}" "$(stat -c %s "$file")" "$name, long name"
    fi
    cp "$file" "$scratch/areas/data/upload/$short"
    printf '%-12s%9d  05-17-96  %s\r\n' "$short" "$(stat -c %s "$file")" "$name"
  done
} >"$scratch/areas/data/files.bbs"
diff -rq "$old_tree/examples" "$new_tree/examples" >/dev/null &&
  diff -rq "$old_tree/tests/data" "$new_tree/tests/data" >/dev/null ||
  echo "compare_builds: note: $new_tree has other examples/ or tests/data; the runs use $old_tree's"

# Writes the sample configuration of AREA with each KEYWORD=VALUE applied:
# its line replaced (an empty value removes it), or added at the end.
configure_area() {  # area keyword=value...
  python3 - "$@" <<'PY'
import re, sys
area, settings = sys.argv[1], [a.split("=", 1) for a in sys.argv[2:]]
path = area + "/pixvet.cfg"
lines = open(path, "rb").read().split(b"\n")
for keyword, value in settings:
    pattern = re.compile(rb"^\s*" + re.escape(keyword.encode()) + rb"(\s|$)", re.I)
    line = (keyword + "  " + value).encode()
    at = [i for i, text in enumerate(lines) if pattern.match(text)]
    if not at:
        if value:
            lines.insert(len(lines) - 1 if lines[-1] == b"" else len(lines), line)
        continue
    for i in reversed(at[1:]):
        del lines[i]
    if value:
        lines[at[0]] = line
    else:
        del lines[at[0]]
open(path, "wb").write(b"\n".join(lines))
PY
}

# The combinations: a name, the keywords changed from the sample
# configuration (which strips comments, inserts the templates, checks PNG
# files and writes the JSON log), and after "--" the switches.
no_strip="GIF_STRIP_CMT=No JPEG_STRIP_CMT=No PNG_STRIP_CMT=No"
no_insert="GIF_CMT_TPL= JPEG_CMT_TPL= PNG_CMT_TPL="
combinations=(
  "sample"
  "plain $no_strip $no_insert"
  "strip $no_insert"
  "insert $no_strip"
  "meta $no_strip $no_insert JPEG_STRIP_META=Yes"
  "strip-meta $no_insert JPEG_STRIP_META=Yes"
  "insert-meta $no_strip JPEG_STRIP_META=Yes"
  "png-on-plain $no_strip $no_insert PNG_CHECK=Yes"
  "png-off PNG_CHECK=No"
  "png-off-plain $no_strip $no_insert PNG_CHECK=No"
  "bmp-modern BMP_MODERN=Yes"
  "jpeg-any JPEG_HEADER=ANY"
  "jpeg-exif JPEG_HEADER=EXIF"
  "no-json JSON_LOG="
  "fail-unknown-delete FAIL_UNKNOWN=Yes DISPOSITION=delete"
  "no-trim-first TRIM_EOF=No INFO_POS=First LOG_MODE=short"
  "retain -- -R"
  "info -- -I"
  "all JPEG_STRIP_META=Yes BMP_MODERN=Yes JPEG_HEADER=ANY"
  "all-retain JPEG_STRIP_META=Yes BMP_MODERN=Yes JPEG_HEADER=ANY -- -R"
  "all-info JPEG_STRIP_META=Yes BMP_MODERN=Yes JPEG_HEADER=ANY -- -I"
  "all-png-off-unknown JPEG_STRIP_META=Yes BMP_MODERN=Yes PNG_CHECK=No FAIL_UNKNOWN=Yes -- -R -Q"
)

# Each run starts from files stamped long before it, so that the stamps show
# what it rewrote and what -R gave back.
export EXAMPLES_STAMP="1996-05-17 12:00:00"
STAMPS_BEFORE=$(date +%s)
MASK_DATES=$(run_dates)

# Runs one program on a fresh copy of the configured area CONFIG: the files
# in RUN, the console in RUN.out and RUN.err, the exit code in RUN.code.
run_one() {  # config run switches program...
  local config=$1 run=$2 switches=$3
  shift 3
  local code=0
  # shellcheck disable=SC2086  # the switches are words
  run_examples "$config" "$run" "$@" -- $switches >"$run.out" 2>"$run.err" || code=$?
  echo "$code" >"$run.code"
}

runs=0 failed=0
printf '%-12s %-10s %-22s %s\n' build area combination result
for combination in "${combinations[@]}"; do
  read -r name rest <<<"$combination"
  [[ "$name" == *"$only"* ]] || continue
  settings=${rest%%--*}
  switches=""
  [[ "$rest" != *--* ]] || switches=${rest#*--}
  for area in examples data; do
    config="$scratch/config/$area-$name"
    mkdir -p "$scratch/config"
    cp -r "$scratch/areas/$area" "$config"
    # shellcheck disable=SC2086
    configure_area "$config" $settings
    for entry in "${programs[@]}"; do
      read -r program old_program new_program <<<"$entry"
      launcher=()
      [[ "$program" != *.exe ]] || launcher=(run_wine)
      run="$scratch/runs/$program/$area-$name"
      mkdir -p "$run"
      run_one "$config" "$run/old" "$switches" "${launcher[@]}" "$old_program"
      run_one "$config" "$run/new" "$switches" "${launcher[@]}" "$new_program"
      before=$differences
      compare_runs "$program $area $name" old "$run/old" new "$run/new"
      runs=$((runs + 1))
      if [ "$differences" -eq "$before" ]; then
        result="same (exit $(cat "$run/old.code"), $compared_files files)"
      else
        result="DIFFERS ($((differences - before)))"
        failed=$((failed + 1))
      fi
      printf '%-12s %-10s %-22s %s\n' "$program" "$area" "$name" "$result"
    done
  done
done

$keep && echo "compare_builds: the runs are in $scratch/runs, the configured areas in $scratch/config"
if [ "$runs" -eq 0 ]; then
  echo "compare_builds: no combination matched --only $only"
  exit 2
fi
if [ "$failed" -ne 0 ]; then
  echo "compare_builds: $failed of $runs old/new pairs differ ($differences difference(s))"
  exit 1
fi
echo "compare_builds: all $runs old/new pairs the same: console, exit code, files, bytes and stamps"
