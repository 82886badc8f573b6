#!/usr/bin/env bash
# Installs what is missing, checks the layering of the includes, builds the Debug configuration
# with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test through CTest (the
# fuzz targets replay their seed corpora among them).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
bash scripts/check-layers.sh
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCR_SANITIZE=ON
cmake --build build/debug
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build/debug --output-on-failure -j "$(nproc)"
