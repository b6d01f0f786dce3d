#!/usr/bin/env bash
# Makes the Windows release archive with CPack in a built Windows tree and
# checks what it holds: exactly pixvet2.exe, the sample configuration, the
# templates it names, the sample description file, PIXVET2.TXT and READ.ME,
# the texts with CR LF line ends, the manual with every section of the page;
# then runs the unpacked pixvet2.exe under Wine on the sample uploads as a
# sysop would, beside the files of the archive alone.
#   check_release.sh WINDOWS_BUILD SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tools/lib.sh"
rm -f "$build"/pixvet2-*-windows.zip
(cd "$build" && cpack -G ZIP >/dev/null)
archive=$(ls "$build"/pixvet2-*-windows.zip)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$archive" "$build/man/pixvet2.1" "$source_dir/examples" "$work/unpacked" <<'PY'
import os, re, sys, zipfile
archive, page, examples, target = sys.argv[1:]
top = os.path.basename(archive)[:-len(".zip")]
with zipfile.ZipFile(archive) as z:
    names = sorted(n for n in z.namelist() if not n.endswith("/"))
    want = sorted(top + "/" + n for n in ["pixvet2.exe", "pixvet.cfg", "gif.tpl", "jpeg.tpl",
                                           "png.tpl", "files.bbs", "PIXVET2.TXT", "READ.ME"])
    assert names == want, "the archive holds %r" % names
    z.extractall(target)
root = os.path.join(target, top)
def read(name):
    return open(os.path.join(root, name), "rb").read()
assert read("pixvet2.exe")[:2] == b"MZ", "pixvet2.exe is no Windows program"
for name in ["pixvet.cfg", "gif.tpl", "jpeg.tpl", "png.tpl", "files.bbs", "PIXVET2.TXT", "READ.ME"]:
    data = read(name)
    assert data and data.count(b"\n") == data.count(b"\r\n"), name + ": not CR LF throughout"
    assert data.endswith(b"\r\n"), name + ": no line end at the end"
    source = os.path.join(examples, name)
    if os.path.exists(source):
        assert data.replace(b"\r\n", b"\n") == open(source, "rb").read().replace(b"\r\n", b"\n"), \
            name + ": not the sample's text"
# Every template the configuration names is in the archive.
config = read("pixvet.cfg").decode("ascii")
for template in re.findall(r"^[A-Z]+_CMT_TPL\s+(\S+)", config, re.M):
    assert os.path.exists(os.path.join(root, template)), "the configuration names " + template
manual = read("PIXVET2.TXT")
assert all(32 <= b < 127 or b in (10, 13) for b in manual), "PIXVET2.TXT is not plain ASCII"
text = manual.decode("ascii")
for heading in re.findall(r"^\.SH (.+)$", open(page, encoding="latin-1").read(), re.M):
    heading = heading.strip('"')
    assert re.search(r"^" + re.escape(heading) + r"\r$", text, re.M), "PIXVET2.TXT lacks " + heading
for switch in ["--describe", "-F@-", "JSON_LOG -"]:
    assert switch in text, "PIXVET2.TXT lacks " + switch
print("%s: %d files, %d lines of manual" % (os.path.basename(archive), len(names), text.count("\n")))
PY
# A sysop's first run: the archive's files alone, and an upload folder.
root=$(ls -d "$work"/unpacked/*/)
cp -r "$source_dir/examples/upload" "$root/upload"
wine_start >/dev/null 2>&1 || true
code=0
(cd "$root" && run_wine ./pixvet2.exe -Cpixvet.cfg '-Fupload\*.*' -Dfiles.bbs -Q >"$work/console" 2>&1) ||
  code=$?
# PARTIAL.JPG is cut short: 1, not a start-up failure.
if [ "$code" -ne 1 ]; then
  echo "pixvet2.exe in the unpacked archive: exit code $code"
  cat "$work/console"
  exit 1
fi
[ -f "$root/upload/PARTIAL.BAD" ] || { echo "PARTIAL.JPG not renamed"; exit 1; }
help=$(cd "$root" && run_wine ./pixvet2.exe --help | tr -d '\r' | tail -1)
case $help in
  *PIXVET2.TXT) ;;
  *) echo "--help does not name PIXVET2.TXT: $help"; exit 1 ;;
esac
echo "release archive: pixvet2.exe ran on the sample uploads with exit code 1 ($help)"
