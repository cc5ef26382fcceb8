#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and the
# local test servers need. Quick when everything is present already.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev fonts-mplus fonts-dejavu-core
  libcurl4-openssl-dev ca-certificates libboost-dev libboost-system-dev
  nlohmann-json3-dev libsimdjson-dev libssl-dev libargon2-dev argon2 libutf8proc-dev libre2-dev
  libsecret-1-dev libgif-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libfreetype-dev libpixman-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus gnome-keyring libsecret-tools
  libclang-rt-14-dev
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
