#!/bin/sh
# Builds the image generator (the CMake target imggen, into build-imggen/) and
# redraws the PNG files in resources/img.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build-imggen"

"$here/../scripts/build.sh" -B "$build" -DQX_IMGGEN=ON -DBUILD_TESTING=OFF imggen
mkdir -p -m 0700 "$build/runtime"
XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$build/runtime}" QT_QPA_PLATFORM=offscreen "$build/bin/imggen" "$here/img"
echo "images written to $here/img"
