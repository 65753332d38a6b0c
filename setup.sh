#!/usr/bin/env bash
# Installs what is missing from Debian's packages, builds the game and its datafiles,
# then plays it (./setup.sh play) or runs every test (./setup.sh test).
set -euo pipefail
cd "$(dirname "$0")"

build_packages=(build-essential cmake pkg-config liballegro4-dev liballeggl4-dev libgl-dev
    libglu1-mesa-dev freeglut3-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra libgtest-dev x11-utils)
test_packages=(xvfb xauth xdotool imagemagick libxtst-dev sox valgrind clang libclang-rt-14-dev
    desktop-file-utils file)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$(nproc)"
}

case "${1:-}" in
play)
    install_missing "${build_packages[@]}"
    build
    cd build && exec ./rovodoruvo
    ;;
test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
*)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac
