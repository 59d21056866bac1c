#!/usr/bin/env bash
# Installs what building, testing (the browser test of the preview included), the sanitizer and fuzz runs,
# the Windows DLL and the demo need, from Debian's packages. Run as root.
set -euo pipefail
packages=(
  cmake g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libpng-dev
  ffmpeg valgrind
  libcpp-httplib-dev libturbojpeg0-dev
  chromium chromium-driver python3-selenium
  clang-14 libclang-rt-14-dev
  g++-mingw-w64-i686
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
