#!/usr/bin/env bash
# Configures the suite and builds it, quietly: the log is shown only when the
# build fails.
#
#   scripts/build.sh [-B folder] [-DNAME=VALUE...] [target...]
#
# The folder defaults to build/, the build type to Release; without targets
# everything is built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
options=(-DCMAKE_BUILD_TYPE=Release)
targets=()
while (($#)); do
  case "$1" in
    -B) build="$2"; shift ;;
    -D*) options+=("$1") ;;
    *) targets+=(--target "$1") ;;
  esac
  shift
done
"$root/scripts/deps.sh"
mkdir -p "$build"
log="$build/build.log"
if ! { cmake -S "$root" -B "$build" "${options[@]}" \
       && cmake --build "$build" -j"$(nproc)" "${targets[@]}"; } >"$log" 2>&1; then
  cat "$log"
  echo "build failed (log: $log)" >&2
  exit 1
fi
