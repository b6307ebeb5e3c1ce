#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
# As root it installs them; otherwise it prints the exact command to run.
# Extra groups: `fuzz` (clang and libFuzzer), `windows` (mingw-w64, Wine, and what
# the Windows build takes its sources from).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make valgrind clang-format
  libimgui-dev libstb-dev libfmt-dev nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcairo2-dev fonts-dejavu-core
  libsdl2-dev libgl-dev libfontconfig-dev xvfb xauth libgl1-mesa-dri time dpkg-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libpng-dev libdw-dev python3 chromium
)
for group in "$@"; do
  case "$group" in
    fuzz) packages+=(clang libclang-rt-dev) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest) ;;
    *) echo "install-deps: unknown group '$group' (known: fuzz, windows)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

command=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages; run as root: apt-get update && ${command[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
"${command[@]}"
