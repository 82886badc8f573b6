#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration and starts Cantorellia.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCR_BUILD_TESTS=OFF
cmake --build build/release --target Cantorellia
exec ./build/release/app/Cantorellia "$@"
