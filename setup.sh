#!/usr/bin/env bash
# Installs what is missing from Debian's packages, builds the game and its datafiles,
# then plays it (./setup.sh play) or runs every test (./setup.sh test), in a normal build
# and in one under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")"

build_packages=(build-essential cmake pkg-config liballegro4-dev liballeggl4-dev libgl-dev
    libglu1-mesa-dev freeglut3-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra x11-utils
    libenet-dev libminiupnpc-dev libnatpmp-dev libsodium-dev libxrandr-dev libnice-dev)
test_packages=(libgtest-dev xvfb xauth xdotool imagemagick libxtst-dev sox valgrind clang libclang-rt-14-dev
    desktop-file-utils file lintian appstream python3-debian python3 openbox x11-xserver-utils wmctrl
    iproute2 nftables miniupnpd-nftables miniupnpc coturn xclip)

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

# Playing builds the game and its datafiles only; the tests, the benchmark and the fuzzer
# come with BUILD_TESTING.
build_game() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$(nproc)" --target rovodoruvo
}

build_everything() {
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "${@:2}"
    cmake --build "$1" -j "$(nproc)"
}

case "${1:-}" in
play)
    install_missing "${build_packages[@]}"
    build_game
    cd build && exec ./rovodoruvo
    ;;
test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    build_everything build
    status=0
    ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)" || status=1
    # The same suite once more with the game built under AddressSanitizer and
    # UndefinedBehaviorSanitizer: any report fails the test that met it. The longest plays
    # (label long) ran above and are left out here.
    build_everything build-sanitize -DROVODORUVO_SANITIZE=ON
    ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$(nproc)" -LE long || status=1
    exit "$status"
    ;;
*)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac
