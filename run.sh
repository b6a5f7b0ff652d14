#!/usr/bin/env bash
# Builds the suite and starts one program: ./run.sh qxMirror [file]
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
program="${1:-qxMirror}"
shift || true
"$root/scripts/build.sh"
exec "$root/build/bin/$program" "$@"
