#!/usr/bin/env bash
# Builds one program and starts it: ./run.sh qxMirror [file]
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
program="${1:-qxMirror}"
shift || true
"$root/scripts/build.sh" "$program"
exec "$root/build/bin/$program" "$@"
