#!/usr/bin/env bash
# Sets up a fresh Debian machine and builds Velto.
#   tools/setup.sh play   build and start the game (window)
#   tools/setup.sh test   build and run the tests
# As root it installs the Debian packages it needs; otherwise it prints the install line.
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-play}"
packages=(g++ cmake make pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libepoxy-dev fonts-dejavu-core libpng-dev
  libbullet-dev librecast-dev libsqlite3-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri xdotool
  python3-matplotlib)  # tools/balance.py draws its plots with it

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "Velto needs these Debian packages. Install them with:"
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
fi

build="${VELTO_BUILD_DIR:-build}"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VELTO_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"

case "$mode" in
  play) exec "$build/velto" "${@:2}" ;;
  test) ctest --test-dir "$build" --output-on-failure -j "$jobs" ;;
  build) ;;
  *) echo "usage: tools/setup.sh play|test|build" >&2; exit 2 ;;
esac
