#!/usr/bin/env bash
# Runs a program on the bundled upload area on a FAT volume, a file system
# that keeps no permission bits, and on a copy on the local disk, and fails
# unless both print the same, exit with the same code and leave the same
# files with the same bytes (FILES.BBS, the logs and every upload), as read
# back from the image after it was unmounted; the image must also pass
# fsck.vfat. The area's configuration turns the comment templates and every
# metadata strip on and adds a WebP with EXIF and XMP. The image is made
# with mkfs.vfat and mounted through FUSE (fusefat), since a kernel here
# need not mount vfat itself. Exits 77 (skipped) without FUSE or the tools.
#   bash tools/fat_volume.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/tools/lib.sh"

skip() {
  echo "fat_volume: skipped: $*"
  exit 77
}
for tool in mkfs.vfat fsck.vfat fusefat fusermount python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (dosfstools, fusefat, fuse)"
done
[ -c /dev/fuse ] && [ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "no usable /dev/fuse"

scratch=$(mktemp -d)
image=$scratch/fat.img
mount=$scratch/mount
mkdir "$mount"
# The driver runs in the foreground of a job of this script's, so that an
# unmount can wait for it to have written the image and let go of it.
driver=""
mounted() { grep -qs " $mount fuse" /proc/mounts; }
unmount() {
  if mounted; then
    fusermount -u "$mount" 2>/dev/null || fusermount -u -z "$mount" 2>/dev/null || true
  fi
  if [ -n "$driver" ]; then
    wait "$driver" 2>/dev/null || true
    driver=""
  fi
}
trap 'unmount; rm -rf "$scratch"' EXIT
trap 'echo "fat_volume: line $LINENO failed: $BASH_COMMAND" >&2' ERR
truncate -s 16M "$image"
mkfs.vfat "$image" >/dev/null
mount_image() {  # [fusefat option...]
  fusefat -f "$@" "$image" "$mount" >"$scratch/driver.out" 2>&1 &
  driver=$!
  local tries
  for tries in $(seq 50); do
    mounted && return 0
    kill -0 "$driver" 2>/dev/null || break
    sleep 0.1
  done
  unmount
  return 1
}
# rw+: fusefat's writing mode.
mount_image -o rw+ || skip "fusefat cannot mount an image here"

# The area, with what the run on the volume should exercise turned on.
area=$scratch/area
cp -r "$source_dir/examples" "$area"
cp "$source_dir/tests/data/webp_metadata.webp" "$area/upload/META.WEBP"
sed -i -E 's/^(JPEG|PNG|GIF|WEBP)_STRIP_META( +)No/\1_STRIP_META\2Yes/' "$area/pixvet.cfg"
[ "$(grep -cE '^(JPEG|PNG|GIF|WEBP)_STRIP_META +Yes' "$area/pixvet.cfg")" -eq 4 ] || {
  echo "fat_volume: the sample configuration no longer has the four metadata lines"
  exit 1
}

# fusefat's writing mode is experimental: a read that starts before the
# point where that descriptor's last read or write ended is served from that
# point instead. The page cache hides it until a write or a cut drops the
# cached pages, as the junk cut does before the comment rewrite reads the
# file again. Where the driver does so, the files the run cuts and then
# rewrites are left out of the area: the wrong bytes would be the driver's.
if ! python3 - "$mount/probe" <<'PY'
import os, sys
data = bytes(range(1, 201)) * 3
with open(sys.argv[1], "wb") as f:
    f.write(data)
fd = os.open(sys.argv[1], os.O_RDWR)
os.pread(fd, len(data), 0)
os.ftruncate(fd, 500)
back = os.pread(fd, 500, 0)
os.close(fd)
os.unlink(sys.argv[1])
sys.exit(0 if back == data[:500] else 1)
PY
then
  echo "fat_volume: this FUSE FAT driver reads a file back wrong through the descriptor" \
    "that cut it; skipped: the cut-then-rewritten ARTPACK.GIF, CHART.PNG, PADDED.GIF"
  rm "$area/upload/ARTPACK.GIF" "$area/upload/CHART.PNG" "$area/upload/PADDED.GIF"
fi

# The point of the volume: it refuses the permission copy of every rewrite.
# A driver that keeps the bits after all is said, and checked all the same.
echo x >"$mount/rights"
if chmod 0600 "$mount/rights" 2>/dev/null; then
  echo "fat_volume: this volume keeps permission bits: the refused copy is not met"
fi
rm "$mount/rights"

# Every file the same stamp on both sides, a moment FAT keeps exactly.
stamp="2026-12-30 10:00:00"
cp -r "$area" "$mount/area"
cp -r "$area" "$scratch/local"
find "$mount/area" "$scratch/local" -type f -exec touch -d "$stamp" {} +
# A file's number on FAT is the one the kernel gave it when it last read
# it in: one it has let go of in the meantime, under memory pressure, comes
# back with another, and a run then takes the file for another one put in
# its place. Files that no run touches tell whether that happened.
mkdir "$mount/still"
for still in $(seq 10 25); do echo "$still" >"$mount/still/F$still"; done
numbers() { stat -c '%n %i' "$mount"/still/*; }
numbers_before=$(numbers)
for side in "$mount/area" "$scratch/local"; do
  code=0
  (cd "$side" && "$program" -Cpixvet.cfg '-Fupload/*.*' -Dfiles.bbs -Q) \
    >"$scratch/$(basename "$side").out" 2>&1 || code=$?
  echo "$code" >"$scratch/$(basename "$side").code"
done
numbers_after=$(numbers)

# What the volume holds once the driver has let go of it.
unmount
fsck_out=$(fsck.vfat -n "$image" 2>&1) || {
  echo "fat_volume: fsck.vfat finds the image damaged:"
  echo "$fsck_out"
  exit 1
}
mount_image -o ro || {
  echo "fat_volume: the image cannot be mounted again"
  exit 1
}
cp -r "$mount/area" "$scratch/fat"
cp "$scratch/area.out" "$scratch/fat.out"
cp "$scratch/area.code" "$scratch/fat.code"
unmount

MASK_DATES=$(run_dates)
export MASK_DATES
compare_runs fat_volume "local disk" "$scratch/local" FAT "$scratch/fat"
if [ "$differences" -ne 0 ]; then
  if [ "$numbers_before" != "$numbers_after" ]; then
    skip "the volume gave files that nothing touched new numbers during the run, as FAT" \
      "does when the kernel lets go of them: the $differences difference(s) may come of that"
  fi
  echo "fat_volume: $differences difference(s); the run on FAT printed:"
  cat "$scratch/fat.out"
  exit 1
fi
echo "fat_volume: on FAT the same console output, exit code ($(cat "$scratch/fat.code"))" \
  "and $compared_files files as on the local disk"
