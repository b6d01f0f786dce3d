#!/usr/bin/env bash
# Installs the Debian packages of the named sets, when missing; the one list
# of what each purpose needs.
#   setup.sh [SET...]   demo (the default): what building pixvet2 needs
#                       test: the tests, the manual and format checks, fuzzing
#                       windows: the MinGW-w64 cross-build and Wine
#                       all: every set, as CI needs them
set -euo pipefail
declare -A sets=(
  [demo]="cmake make g++ zlib1g-dev libjpeg62-turbo-dev libdeflate-dev libwebp-dev"
  # dosfstools and fusefat make and mount a FAT image where the kernel has no vfat.
  [test]="libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
          python3 groff-base dpkg-dev file git libjpeg-turbo-progs netpbm webp
          nlohmann-json3-dev dosfstools fusefat"
  # dpkg-dev unpacks the libjpeg-turbo source package that the Windows build compiles.
  [windows]="g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev dpkg-dev"
)
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(demo)
packages=()
for name in "${names[@]}"; do
  if [ "$name" = all ]; then
    packages+=(${sets[demo]} ${sets[test]} ${sets[windows]})
  elif [ -n "${sets[$name]:-}" ]; then
    packages+=(${sets[$name]})
  else
    echo "setup.sh: no set '$name' (demo, test, windows, all)" >&2
    exit 2
  fi
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
