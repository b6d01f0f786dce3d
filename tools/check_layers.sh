#!/usr/bin/env bash
# Reads every #include of the program's rooms and fails on each that breaks
# the layering, naming the file and line:
# - the rooms from the bottom: platform, vocabulary, config, then formats and
#   variables side by side, comments, describe, report, run; each includes
#   only itself and the rooms below it, describe/ and comments/ not each
#   other, and only run/ names the run state;
# - a logic room (every room but platform/) includes from platform/ only the
#   interfaces meant for it, no header inside a form's folder and no system
#   header of a form;
# - a form (platform/posix, win32, dos, os2) includes only the interfaces
#   directly in platform/, its own folder and system headers;
# - the files directly in platform/ include no form's folder (but target.h
#   its choice of the targets' headers) and no system header of a form.
# Usage: check_layers.sh [TREE]   (the tree this script is in by default)
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2

Rooms="platform vocabulary config formats variables comments describe report run"
Forms="posix win32 dos os2"
# What the logic may include from platform/.
LogicPlatformHeaders="platform/platform.h platform/target.h"
# The one file directly in platform/ that reaches into a form's folder, and
# what it may reach for there.
TargetChooser="platform/target.h"
TargetHeaders="platform/os2/target_os2.h platform/dos/target_dos.h"
# The system headers of a form: what only the forms include. Compared in
# lower case; a pattern ending in /* takes the whole folder. Library headers
# (<zlib.h>, ...) and the C and C++ standard headers are none of these.
FormSystemHeaders=(
  # POSIX
  unistd.h fcntl.h dirent.h pthread.h poll.h spawn.h utime.h termios.h sched.h
  semaphore.h dlfcn.h pwd.h grp.h glob.h fnmatch.h syslog.h netdb.h libgen.h
  'sys/*' 'netinet/*' 'arpa/*'
  # Windows
  windows.h winbase.h windef.h winnt.h winuser.h winsock2.h ws2tcpip.h io.h
  direct.h process.h share.h shlwapi.h shellapi.h shlobj.h tlhelp32.h psapi.h
  # DOS and OS/2
  dos.h conio.h bios.h dir.h i86.h os2.h
)

declare -A Rank=([platform]=0 [vocabulary]=1 [config]=2 [formats]=3 [variables]=3
                 [comments]=4 [describe]=5 [report]=6 [run]=7)

is_one_of() {  # word "list of words"
  local each
  for each in $2; do [ "$1" = "$each" ] && return 0; done
  return 1
}

is_form_system_header() {
  local header=${1,,} pattern
  for pattern in "${FormSystemHeaders[@]}"; do
    # shellcheck disable=SC2053  # the pattern is a glob on purpose
    [[ "$header" == $pattern ]] && return 0
  done
  return 1
}

failures=0
fail() {
  echo "layering: $*"
  failures=$((failures + 1))
}

# The form's folder within platform/ that path is in ("posix"), or "" for a
# path directly in platform/ or outside it.
form_of() {
  form=""
  case "$1" in
    platform/*/*)
      form=${1#platform/}
      form=${form%%/*}
      ;;
  esac
}

check_room_include() {  # where file room place target
  local where=$1 file=$2 room=$3 place=$4 target=$5
  local into=${target%%/*} own_form into_form
  local own=${Rank[$room]} other=${Rank[$into]}
  form_of "$file"
  own_form=$form
  form_of "$target"
  into_form=$form
  case "$place" in
    form)
      if [ "$into" != platform ]; then
        fail "$where includes $target: a form includes no logic room"
      elif [ -n "$into_form" ] && [ "$into_form" != "$own_form" ]; then
        fail "$where includes $target: a form includes no other form's folder"
      fi
      return
      ;;
    shared)
      if [ "$into" != platform ]; then
        fail "$where includes $target: platform/ includes no room above it"
      elif [ -n "$into_form" ] &&
           ! { [ "$file" = "$TargetChooser" ] && is_one_of "$target" "$TargetHeaders"; }; then
        fail "$where includes $target: a shared platform file includes no form's folder"
      fi
      return
      ;;
  esac
  # A logic room.
  if [ "$into" = platform ]; then
    if [ -n "$into_form" ]; then
      fail "$where includes $target: a logic room includes nothing inside platform/$into_form/"
    elif ! is_one_of "$target" "$LogicPlatformHeaders"; then
      fail "$where includes $target: the logic includes from platform/ only $LogicPlatformHeaders"
    fi
  elif [ "$into" = "$room" ]; then
    :
  elif [ "$other" -gt "$own" ]; then
    fail "$where ($room) includes $target: $into/ is a room above it"
  elif [ "$other" -eq "$own" ]; then
    fail "$where ($room) includes $target: $into/ is a room beside it"
  fi
  if { [ "$room" = describe ] && [ "$into" = comments ]; } ||
     { [ "$room" = comments ] && [ "$into" = describe ]; }; then
    fail "$where includes $target: describe/ and comments/ do not include each other"
  fi
}

folders=()
for room in $Rooms; do [ -d "$room" ] && folders+=("$room"); done
[ "${#folders[@]}" -gt 0 ] || { echo "layering: no room found in $PWD"; exit 2; }

sources=(--include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.c'
         --include='*.inc')

declare -A told_folder
include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
while IFS= read -r line; do
  file=${line%%:*}
  rest=${line#*:}
  where="$file:${rest%%:*}"
  text=${rest#*:}
  room=${file%%/*}
  # Where the file stands: a logic room, a form, or "shared" directly in
  # platform/.
  place=$room
  form_of "$file"
  if [ -n "$form" ]; then
    place=form
    if ! is_one_of "$form" "$Forms"; then
      if [ -z "${told_folder[$form]:-}" ]; then
        told_folder[$form]=1
        fail "$file: platform/$form/ is no form ($Forms)"
      fi
      continue
    fi
  elif [ "$room" = platform ]; then
    place=shared
  fi
  if ! [[ "$text" =~ $include_line ]]; then
    fail "$where: an include this check cannot read: $text"
    continue
  fi
  quote=${BASH_REMATCH[1]}
  target=${BASH_REMATCH[2]}
  if [[ "$target" == */* ]] && [ -n "${Rank[${target%%/*}]:-}" ]; then
    check_room_include "$where" "$file" "$room" "$place" "$target"
  elif [ "$quote" = '"' ]; then
    fail "$where includes \"$target\": no room of the program (a quoted include is \"room/file.h\")"
  elif [ "$place" != form ] && is_form_system_header "$target"; then
    fail "$where includes <$target>: a system header of a form, which only the forms include"
  fi
done < <(grep -rHn -E '^[[:space:]]*#[[:space:]]*include' "${sources[@]}" "${folders[@]}")

for room in $Rooms; do
  [ "$room" = run ] && continue
  [ -d "$room" ] || continue
  while IFS= read -r line; do
    fail "$line: only run/ touches the run state"
  done < <(grep -rHnw 'run_state' "${sources[@]}" "$room")
done

if [ "$failures" -ne 0 ]; then
  echo "layering: $failures violation(s)"
  exit 1
fi
echo "layering: every include of ${#folders[@]} rooms keeps to the layers"
