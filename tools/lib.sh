# What the scripts in tools/ and .ci/run share: the two configure lines, the
# Wine start, the copy-and-run of a sample area and the mask of the clock.
# Sourced, never run:  source "$(dirname "$0")/lib.sh"

# Parallel jobs of a build or a test run; JOBS overrides.
jobs=${JOBS:-$(nproc)}
# The Wine that runs pixvet2.exe; WINE overrides.
wine=${WINE:-/usr/lib/wine/wine64}

# Configures the Linux build of the tree SOURCE in BUILD, with any further
# cmake arguments.
configure_linux() {  # source build [cmake argument...]
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# Unpacks Debian's source package PACKAGE (the release the machine runs) in
# FOLDER/PACKAGE, once, through an apt configuration of its own in FOLDER:
# the machine's sources and package lists stay as they are. Prints the
# unpacked tree's path.
debian_source() {  # package folder
  local package=$1 folder=$2 tree
  tree=$(find "$folder/$package" -mindepth 1 -maxdepth 1 -type d -name "$package-*" \
           2>/dev/null | head -n 1)
  if [ -z "$tree" ]; then
    local codename uri
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    # The mirror the machine's own packages come from, where it names one.
    uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
    mkdir -p "$folder/apt/parts" "$folder/apt/lists/partial" \
      "$folder/apt/cache/archives/partial" "$folder/$package"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "${uri:-http://deb.debian.org/debian}" "$codename" >"$folder/apt/parts/debian-src.sources"
    local apt=(-o Dir::Etc::sourceparts="$folder/apt/parts" -o Dir::Etc::sourcelist=/dev/null
               -o Dir::State::Lists="$folder/apt/lists" -o Dir::Cache="$folder/apt/cache")
    apt-get "${apt[@]}" -qq update >&2
    (cd "$folder/$package" && apt-get "${apt[@]}" -qq source "$package" >&2)
    tree=$(find "$folder/$package" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  fi
  realpath "$tree"
}

# Configures the MinGW-w64 cross-build of SOURCE (pixvet2.exe) in BUILD.
# Debian packages no libjpeg, libdeflate or libwebp for MinGW: the build
# makes them from Debian's own source packages (cmake/mingw_library.cmake,
# cmake/mingw_deflate.cmake), so that pixvet2.exe decodes JPEG and WebP and
# sums PNG chunks like pixvet2. Another such library: one more -D line here.
configure_windows() {  # source build [cmake argument...]
  local source=$1 build=$2 sources
  shift 2
  sources="$(realpath -m "$build")/debian-src"
  cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPIXVET_MINGW_JPEG_SOURCE="$(debian_source libjpeg-turbo "$sources")" \
    -DPIXVET_MINGW_DEFLATE_SOURCE="$(debian_source libdeflate "$sources")" \
    -DPIXVET_MINGW_WEBP_SOURCE="$(debian_source libwebp "$sources")" "$@"
}

# Wine makes its prefix at its first start (about ten seconds), once: made
# here, it costs no run or test its time.
wine_start() {
  WINEDEBUG=-all "$wine" wineboot --init
}

# Runs a Windows program under Wine, without Wine's own chatter.
run_wine() {  # program.exe [argument...]
  WINEDEBUG=-all "$wine" "$@"
}

# Copies the sample area FROM (a folder like examples/: pixvet.cfg, files.bbs,
# upload/) to a fresh WORK and runs the program in it on its uploads and its
# description file; switches after "--" follow those. Returns the program's
# exit code. With EXAMPLES_STAMP (a date for touch -d) every file of the copy
# gets that stamp first, so that a later one shows what the run rewrote.
# Called as `run_examples ... || code=$?`, so set -e is off in here: the copy
# is checked by hand.
run_examples() {  # from work program [argument...] [-- switch...]
  local from=$1 work=$2
  shift 2
  local program=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    program+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  if ! { rm -rf "$work" && cp -r "$from" "$work" &&
         { [ -z "${EXAMPLES_STAMP:-}" ] ||
           find "$work" -type f -exec touch -d "$EXAMPLES_STAMP" {} +; }; }; then
    echo "run_examples: cannot copy $from to $work" >&2
    return 125
  fi
  (cd "$work" && "${program[@]}" -Cpixvet.cfg '-Fupload/*.*' -Dfiles.bbs "$@")
}

# Copies each FROM (a file, or a folder with all it holds) to TO with what
# only the moment of the run decides masked: HH:MM:SS of the clock, each date
# given in MASK_DATES (blank-separated, written as the runs write them, e.g.
# "12-31-26 2026-12-31"), the process number in a JSON log's run id, and in a
# PNG the CRC of a chunk that holds one.
mask_clock() {  # from to [from to...]
  python3 - "${MASK_DATES:-}" "$@" <<'PY'
import os, re, sys
clock = re.compile(rb"[0-9]{2}:[0-9]{2}:[0-9]{2}")
dates = [d.encode() for d in sys.argv[1].split()]
process = re.compile(rb'("run_id":"[^"/]*/)[0-9]+"')
def mask(text):
    text = process.sub(rb'\1pid?"', text)
    text = clock.sub(b"hh:mm:ss", text)
    for date in dates:
        text = text.replace(date, b"date?")
    return text
def mask_file(source, target):
    data = open(source, "rb").read()
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        out, at = bytearray(data[:8]), 8
        while at + 12 <= len(data):
            length = int.from_bytes(data[at:at + 4], "big")
            end = at + 12 + length
            if end > len(data):
                break
            chunk = data[at + 8:at + 8 + length]
            masked = mask(chunk)
            crc = data[end - 4:end] if masked == chunk else b"crc?"
            out += data[at:at + 8] + masked + crc
            at = end
        data = bytes(out) + data[at:]
    else:
        data = mask(data)
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    open(target, "wb").write(data)
pairs = sys.argv[2:]
for source, target in zip(pairs[::2], pairs[1::2]):
    if os.path.isdir(source):
        for folder, _, names in os.walk(source):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.isfile(path):
                    mask_file(path, os.path.join(target, os.path.relpath(path, source)))
    else:
        mask_file(source, target)
PY
}

# The dates a run between now and the end of the calling script may write,
# as mask_clock wants them: today and tomorrow, as MM-DD-YY and YYYY-MM-DD.
run_dates() {
  local day
  for day in today tomorrow; do
    date -d "$day" +'%m-%d-%y %Y-%m-%d '
  done
}

# Compares two runs that run_examples left in the folders A and B, each with
# its console output in A.out (and, when kept apart, its error output in
# A.err) and its exit code in A.code beside it, the clock masked. Prints
# "LABEL: ..." for each difference and adds their number to $differences;
# $compared_files is the number of files A holds. With STAMPS_BEFORE (seconds
# since the epoch) the stamps are compared too: each one from before that
# moment as it is, a later one as "new".
differences=0
compared_files=0
compare_runs() {  # label name_a a name_b b
  local label=$1 name_a=$2 a=$3 name_b=$4 b=$5
  local masked side from
  masked=$(mktemp -d)
  for side in a b; do
    [ "$side" = a ] && from=$a || from=$b
    mkdir "$masked/$side"
    if [ -f "$from.err" ]; then
      mask_clock "$from" "$masked/$side/files" "$from.out" "$masked/$side/out" \
        "$from.err" "$masked/$side/err"
    else
      mask_clock "$from" "$masked/$side/files" "$from.out" "$masked/$side/out"
    fi
  done
  if ! cmp -s "$a.code" "$b.code"; then
    echo "$label: exit codes differ: $name_a $(cat "$a.code"), $name_b $(cat "$b.code")"
    differences=$((differences + 1))
  fi
  if ! cmp -s "$masked/a/out" "$masked/b/out"; then
    echo "$label: console output differs:"
    diff "$masked/a/out" "$masked/b/out" | cat -A | head -40 || true
    differences=$((differences + 1))
  fi
  if [ -f "$a.err" ] && ! cmp -s "$masked/a/err" "$masked/b/err"; then
    echo "$label: error output differs:"
    diff "$masked/a/err" "$masked/b/err" | cat -A | head -40 || true
    differences=$((differences + 1))
  fi
  local files_a files_b file
  files_a=$(cd "$a" && find . -type f | LC_ALL=C sort)
  files_b=$(cd "$b" && find . -type f | LC_ALL=C sort)
  compared_files=$(wc -l <<<"$files_a")
  if [ "$files_a" != "$files_b" ]; then
    echo "$label: the runs left different files:"
    diff <(echo "$files_a") <(echo "$files_b") || true
    differences=$((differences + 1))
  fi
  while IFS= read -r file; do
    [ -f "$b/$file" ] || continue
    if ! cmp -s "$masked/a/files/$file" "$masked/b/files/$file"; then
      echo "$label: $file differs"
      differences=$((differences + 1))
    fi
  done <<<"$files_a"
  if [ -n "${STAMPS_BEFORE:-}" ] &&
     ! cmp -s <(list_stamps "$a") <(list_stamps "$b"); then
    echo "$label: the stamps differ:"
    diff <(list_stamps "$a") <(list_stamps "$b") || true
    differences=$((differences + 1))
  fi
  rm -rf "$masked"
}

# Each entry of FOLDER with its kind and stamp, as compare_runs compares them.
list_stamps() {  # folder
  (cd "$1" && find . -mindepth 1 -printf '%y %T@ %p\n' | LC_ALL=C sort -k3 |
     while read -r kind stamp path; do
       if [ "${stamp%.*}" -lt "$STAMPS_BEFORE" ]; then
         echo "$kind $path $(date -d "@$stamp" +'%F %T')"
       else
         echo "$kind $path new"
       fi
     done)
}
