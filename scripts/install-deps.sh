#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those dpkg does not report as installed.
set -euo pipefail

PACKAGES=(
  cmake
  ninja-build
  g++
  ccache
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libicu-dev
  libfreetype-dev
  libfontconfig-dev
  fonts-dejavu-core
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
)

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
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
