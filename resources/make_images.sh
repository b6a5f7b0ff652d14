#!/bin/sh
# Builds the image generator and redraws the PNG files in resources/img.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

${CXX:-g++} -std=c++17 -O2 -fPIC "$here/imggen/imggen.cpp" \
  $(pkg-config --cflags --libs Qt5Gui) -o "$build/imggen"

XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$build}" QT_QPA_PLATFORM=offscreen "$build/imggen" "$here/img"
echo "images written to $here/img"
