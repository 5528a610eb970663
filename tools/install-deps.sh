#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config
  # profiling (perf) for the speed work on the benchmarks
  linux-perf
  libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzz targets: clang and its libFuzzer and sanitizer runtimes
  clang libclang-rt-dev
  # window, input, audio device, OpenGL (Mesa's software GL runs without a display)
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  # libraries of the runner
  libjson-c-dev zlib1g-dev libogg-dev libvorbis-dev
  # zip archives
  libzip-dev
  # HTTP requests; the input dialogs' text and font
  libcurl4-openssl-dev libsdl2-ttf-dev fonts-dejavu-core
  # image decoders
  libpng-dev libjpeg62-turbo-dev libgif-dev libbz2-dev
  # run-time fonts, and the built-in images' glyph sheet rendered at build time
  libfreetype-dev
  # drawing the game's generated sprite art at build time
  libcairo2-dev
  # the game's interface fonts, copied beside the runner under the names it loads
  fonts-noto-cjk fonts-roboto-unhinted
  # video playback: demuxing, decoding, pixel conversion and sound resampling
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
