#!/usr/bin/env bash
# Installs what is missing, checks the layering of the includes and the layout of the C++ files
# (.clang-format), builds the Debug configuration with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest (the fuzz targets replay their
# seed corpora among them), the window tests on Xvfb. Then the thread checks: the suites of every
# folder whose tests use threads, built again with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
bash scripts/check-layers.sh
bash scripts/check-format.sh
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCR_SANITIZE=ON
cmake --build build/debug
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build/debug --output-on-failure -j "$(nproc)"
# The window tests skip without an X display: run them again on a virtual one.
xvfb-run -a ctest --test-dir build/debug --output-on-failure -L '^graphics_gl_window_tests$'

TSAN_TESTS=(base_core_tests base_synchronization_tests base_types_tests base_threading_tests base_containers_tests
            base_files_tests base_i18n_tests base_test_tests data_core_tests data_sqlite_tests data_ids_tests
            data_profiles_tests graphics_bitmap_tests graphics_canvas_tests graphics_context_tests
            graphics_gl_tests richtext_glyphs_tests richtext_render_tests presentation_tokens_tests
            presentation_elements_tests presentation_show_tests presentation_alerts_tests render_core_tests
            render_core_gl_tests ui_test_tests media_player_tests media_audio_tests data_scripture_tests
            data_search_tests)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCR_TSAN=ON -DCR_BUILD_BENCH=OFF
cmake --build build/tsan --target "${TSAN_TESTS[@]}"
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp halt_on_error=1 second_deadlock_stack=1"
ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" \
      -L "^($(IFS='|'; echo "${TSAN_TESTS[*]}"))\$"
