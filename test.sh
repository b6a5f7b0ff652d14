#!/usr/bin/env bash
# Builds the whole suite, warnings as errors, and runs every test headless;
# then the same tests in the sanitizer build (scripts/sanitize.sh) and a short
# run of every fuzz target (fuzz/run.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/build.sh" -DQX_WERROR=ON
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
"$root/scripts/sanitize.sh"
"$root/fuzz/run.sh" 20
