#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need,
# only when some are missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-private-dev libfmt-dev libjpeg62-turbo-dev libsodium-dev libssl-dev libcurl4-openssl-dev
  googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev lld
  zlib1g-dev libsqlite3-dev xvfb xauth python3 python3-aiosmtpd netbase tzdata rsync
  xdotool openbox x11-utils python3-pil openssl
  unrtf pandoc fonts-liberation2 poppler-utils qt6-image-formats-plugins
  libgif-dev qt6-multimedia-dev qt6-webengine-dev qt6-declarative-dev xdg-utils wget
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
