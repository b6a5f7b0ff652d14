#!/usr/bin/env bash
# Installs what the benchmarks need, builds them into build-bench/ and prints
# the table (see bench/run.py; its options pass through, e.g. --only qxMirror).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" libbenchmark-dev libvolk2-dev python3-scipy python3-numpy coreutils
build="$root/build-bench"
"$root/scripts/build.sh" -B "$build" -DQX_BENCH=ON -DBUILD_TESTING=OFF
exec /usr/bin/python3 "$root/bench/run.py" --build "$build" "$@"
