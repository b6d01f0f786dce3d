#!/usr/bin/env bash
# Installs the decoders the benchmark measures DECODE_CHECK against, and the
# encoders that make its photo: jpeginfo, pngcheck, ImageMagick (cjpeg and
# djpeg come with tools/setup.sh). Not needed by the build or the tests.
set -euo pipefail
bash "$(dirname "$0")/../tools/setup.sh" demo test
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y --no-install-recommends jpeginfo pngcheck imagemagick
