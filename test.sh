#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh test
cmake --preset default -DCMAKE_COMPILE_WARNING_AS_ERROR="${VORLIX_WERROR:-ON}" >/dev/null
cmake --build --preset default
# GUI tests run offscreen; one check drives a real window under Xvfb.
QT_QPA_PLATFORM=offscreen ctest --preset default -j "$(nproc)"
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer:
# any report (a leak included) ends its program with exit code 86, which no test
# expects of vorlix-cli either, so the test fails. The loops through vorlix-cli
# run a quarter of their seeded cases there (VORLIX_TEST_CASES_PERCENT in the
# preset); every named row runs.
cmake --preset asan -DCMAKE_COMPILE_WARNING_AS_ERROR="${VORLIX_WERROR:-ON}" >/dev/null
cmake --build --preset asan
QT_QPA_PLATFORM=offscreen ctest --preset asan -j "$(nproc)"
# The plain branch beside every vector loop (VORLIX_NO_SIMD): the core
# libraries and the tests that need no window, at -O1.
cmake --preset nosimd -DCMAKE_COMPILE_WARNING_AS_ERROR="${VORLIX_WERROR:-ON}" >/dev/null
cmake --build --preset nosimd
QT_QPA_PLATFORM=offscreen ctest --preset nosimd -j "$(nproc)"
# The window and pane tests under ThreadSanitizer: a large conversion runs on
# the worker's threads beside the window's. Any report ends the test program
# with exit code 86 (tests/tsan.supp: what the sanitizer cannot see inside Qt).
cmake --preset tsan -DCMAKE_COMPILE_WARNING_AS_ERROR="${VORLIX_WERROR:-ON}" >/dev/null
cmake --build --preset tsan
QT_QPA_PLATFORM=offscreen ctest --preset tsan -j "$(nproc)"
