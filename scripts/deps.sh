#!/usr/bin/env bash
# Installs with apt-get whatever this machine lacks to build and test.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
native=$(dpkg --print-architecture)
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev python3 pkg-config
      g++-aarch64-linux-gnu qemu-user "libsleef-dev:$native")
# The AArch64 cross build takes the vector maths library from Debian's arm64
# package, installed beside the host's through multiarch.
update=0
if [ "$native" != arm64 ]; then
  pkgs+=(libsleef-dev:arm64)
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $SUDO dpkg --add-architecture arm64
    update=1
  fi
fi
need=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if ((${#need[@]})); then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${need[@]}"
elif ((update)); then
  $SUDO apt-get update
fi
