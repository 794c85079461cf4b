#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh test

# Configures, builds and tests one preset; warnings are errors unless
# VORLIX_WERROR=OFF. GUI tests run offscreen.
run_preset() {
    cmake --preset "$1" -DCMAKE_COMPILE_WARNING_AS_ERROR="${VORLIX_WERROR:-ON}" >/dev/null
    cmake --build --preset "$1"
    QT_QPA_PLATFORM=offscreen ctest --preset "$1" -j "$(nproc)"
}

# Every test; one check drives a real window under Xvfb.
run_preset default
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer:
# any report (a leak included) ends its program with exit code 86, which no test
# expects of vorlix-cli either, so the test fails. The loops through vorlix-cli
# run a quarter of their seeded cases there (VORLIX_TEST_CASES_PERCENT in the
# preset); every named row runs.
run_preset asan
# The plain branch beside every vector loop (VORLIX_NO_SIMD): the core
# libraries and the tests that need no window, at -O1.
run_preset nosimd
# The window and pane tests under ThreadSanitizer: a large conversion runs on
# the worker's threads beside the window's. Any report ends the test program
# with exit code 86 (tests/tsan.supp: what the sanitizer cannot see inside Qt).
run_preset tsan
