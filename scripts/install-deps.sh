#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those dpkg does not report as installed.
# With --fuzz also those that fuzzing needs (scripts/fuzz.sh); the test command does not.
set -euo pipefail

PACKAGES=(
  cmake
  ninja-build
  g++
  ccache
  clang-format
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libicu-dev
  libfreetype-dev
  libfontconfig-dev
  libharfbuzz-dev
  fonts-noto-core
  libpango1.0-dev
  fonts-dejavu-core
  fonts-symbola
  fonts-liberation2
  libabsl-dev
  libboost1.81-dev
  libpng-dev
  libjpeg62-turbo-dev
  libpugixml-dev
  libsqlite3-dev
  libpcre2-dev
  libssl-dev
  uuid-dev
  zlib1g-dev
  pkg-config
  python3
  qt6-base-dev
  libagg-dev
  librsvg2-dev
  libcairo2-dev
  libgif-dev
  libtiff-dev
  libavcodec-dev
  libavformat-dev
  libavutil-dev
  libswscale-dev
  libavfilter-dev
  libswresample-dev
  libsdl2-dev
  libsoundtouch-dev
  libexif-dev
  ffmpeg
  libzip-dev
  nlohmann-json3-dev
  libgsf-1-dev
  libopengl-dev
  libegl-dev
  libglx-dev
  libegl-mesa0
  libgl1-mesa-dri
  libglx-mesa0
  xvfb
  xauth
  glslang-dev
  libspirv-cross-c-shared-dev
  nlohmann-json3-dev
  adwaita-icon-theme
  bible-kjv-text
  bible-kjv
)

# afl++: the fuzzing engine of the fuzz targets.
FUZZ_PACKAGES=(
  afl++
)
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=("${FUZZ_PACKAGES[@]}")
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

# The preset shape catalogue ships inside Apache POI's jar: the package is downloaded into .deps/
# for the build to take that one file from (shapes/data), never installed.
fetch_catalogue_package() {
  local deps
  deps="$(cd "$(dirname "$0")/.." && pwd)/.deps"
  if ls "$deps"/libapache-poi-java_*.deb >/dev/null 2>&1; then
    return 0
  fi
  mkdir -p "$deps"
  if ! (cd "$deps" && apt-get download -q libapache-poi-java); then
    $SUDO apt-get update -q
    (cd "$deps" && apt-get download -q libapache-poi-java)
  fi
}
fetch_catalogue_package

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
