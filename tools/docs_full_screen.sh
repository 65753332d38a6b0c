#!/usr/bin/env bash
# Takes the README's picture of the game full screen on a 1920 x 1080 monitor: player 1
# aiming, as the full-screen test plays it on an X server of that size. Run it after a
# build with the tests (./setup.sh test), from anywhere; the build folder may be given.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/${1:-build}
artifacts=$(mktemp -d)
trap 'rm -rf "$artifacts"' EXIT
export GAME_BINARY=$build/rovodoruvo GAME_DATA_DIR=$build/data ARTIFACT_DIR=$artifacts \
    SOURCE_DIR=$PWD BUILD_DIR=$build FIXED_RAND_LIBRARY=$build/tests/libfixed_rand.so \
    XRUN_SCREEN=1920x1080x24
tests/xrun.sh bash tests/e2e/full_screen.sh
convert "$artifacts/full_screen_1920x1080_panel.png" docs/full_screen_1920x1080.png
echo "docs/full_screen_1920x1080.png"
