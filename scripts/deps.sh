#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; installs nothing
# that is already there, so it is safe to run again.
set -euo pipefail
packages=(cmake g++ make pkg-config qtbase5-dev qtbase5-dev-tools libfftw3-dev sox xvfb xauth
          "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
