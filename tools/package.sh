#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg -i into a scratch root
# (its own dpkg database, so the machine is left alone), runs the installed
# programs on a copy of the installed examples, and removes it again. Also
# checks what `cmake --install` puts where.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
build=build-package
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIXVET_TESTS=OFF -DPIXVET_WERROR=ON
cmake --build "$build" -j"$jobs"

# What cmake --install lays out.
cmake --install "$build" --prefix "$scratch/prefix"
for f in bin/pixvet2 bin/pixvet share/man/man1/pixvet2.1 share/man/man1/pixvet.1 \
         share/doc/pixvet/examples/pixvet.cfg share/doc/pixvet/examples/gif.tpl \
         share/doc/pixvet/examples/jpeg.tpl share/doc/pixvet/examples/png.tpl \
         share/doc/pixvet/examples/files.bbs \
         share/doc/pixvet/examples/upload/SUNSET.GIF; do
  [ -f "$scratch/prefix/$f" ] || { echo "cmake --install: $f missing"; exit 1; }
done

rm -f "$build"/pixvet_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/pixvet_*.deb)
version=$(sed -n 's/.*VersionText = "\([^"]*\)".*/\1/p' vocabulary/codes.h)
[ "$(dpkg-deb -f "$deb" Package)" = pixvet ] || { echo "package name"; exit 1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "package version"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The scratch database knows no packages; the machine must have each one.
for p in $(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/|.*//' | tr -d ' '); do
  dpkg-query -W -f='${Status}\n' "$p" | grep -q "install ok installed" ||
    { echo "dependency $p is not installed"; exit 1; }
done

root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends -i "$deb"
dpkg --root="$root" -s pixvet | grep -q "Status: install ok installed"

for program in pixvet2 pixvet; do
  work="$scratch/run-$program"
  groff -ww -z -man "$root/usr/share/man/man1/$program.1"
  code=0
  run_examples "$root/usr/share/doc/pixvet/examples" "$work" "$root/usr/bin/$program" -- -Q ||
    code=$?
  # PARTIAL.JPG is cut short: the run ends with FAIL_ERRLEV.
  [ "$code" -eq 1 ] || { echo "$program on the examples: exit code $code"; exit 1; }
  [ -f "$work/upload/PARTIAL.BAD" ] || { echo "$program: PARTIAL.JPG not renamed"; exit 1; }
  uploads=$(find "$root/usr/share/doc/pixvet/examples/upload" -type f | wc -l)
  python3 - "$work/PIXVET.JSN" "$uploads" <<'PY'
import json, sys
objects = [json.loads(line) for line in open(sys.argv[1], encoding="ascii")]
assert objects[-1]["type"] == "run" and objects[-1]["exit_code"] == 1, objects[-1]
# One object per upload and one for the run.
assert len(objects) == int(sys.argv[2]) + 1, len(objects)
PY
done

dpkg --root="$root" -r pixvet
[ ! -e "$root/usr/bin/pixvet2" ] || { echo "pixvet2 left after removal"; exit 1; }
echo "package $deb: installed, ran the examples, removed"
