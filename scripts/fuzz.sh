#!/usr/bin/env bash
# Fuzzes one target of fuzz/ with afl++ for a bounded time. Builds build/fuzz (instrumented for
# afl++, with AddressSanitizer and UndefinedBehaviorSanitizer), starts from the target's seed
# corpus and leaves afl++'s queue, crashes and hangs in build/fuzz/out/<target>/default/.
# A crash or hang found there is replayed by the test build's fuzz_<target> given the file.
# Every input runs under a time limit (CR_FUZZ_TIMEOUT_MS, 2000 by default), a memory limit on the
# bytes it holds at once (CR_FUZZ_MEMORY_MB, 2048 by default, kept by fuzz/KT.FuzzLimits.cpp; no
# single allocation may pass it either) and a leak check: each is a finding.
#
# Usage: scripts/fuzz.sh <target> [seconds, 300 by default]   (e.g. scripts/fuzz.sh XMLDoc 120)
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: scripts/fuzz.sh <target> [seconds]}
seconds=${2:-300}
[ -d "fuzz/corpus/$target" ] || { echo "no seed corpus fuzz/corpus/$target" >&2; exit 2; }

bash scripts/install-deps.sh --fuzz
# Several targets may be fuzzed at once: one builds at a time.
mkdir -p build
(
  flock 9
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCR_SANITIZE=ON -DCR_FUZZ=ON \
        -DCR_BUILD_TESTS=OFF -DCR_BUILD_BENCH=OFF
  cmake --build build/fuzz -j"${CR_FUZZ_JOBS:-4}" --target "fuzz_$target"
) 9>build/fuzz.lock

out="build/fuzz/out/$target"
mkdir -p "$out" build/fuzz/tmp
export TMPDIR="$PWD/build/fuzz/tmp"
export AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_AFFINITY=1
export CR_FUZZ_MEMORY_MB=${CR_FUZZ_MEMORY_MB:-2048}
export ASAN_OPTIONS="abort_on_error=1:symbolize=0:detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=$CR_FUZZ_MEMORY_MB"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:symbolize=0"
# Resume an earlier run's queue when there is one.
input="fuzz/corpus/$target"
[ -d "$out/default/queue" ] && input=-
# A target's dictionary of words, when it has one.
dict=()
[ -f "fuzz/$target.dict" ] && dict=(-x "fuzz/$target.dict")
# afl++'s own limit on address space would catch the sanitizer's shadow memory: the limits above
# hold instead.
afl-fuzz -m none -t "${CR_FUZZ_TIMEOUT_MS:-2000}" -V "$seconds" "${dict[@]}" -i "$input" -o "$out" -- "build/fuzz/fuzz/fuzz_$target"
echo "crashes: $(find "$out/default/crashes" -name 'id:*' | wc -l), hangs: $(find "$out/default/hangs" -name 'id:*' | wc -l)"
