#!/usr/bin/env bash
# The long run of the settings fuzzer: fuzz/fuzz_settings.sh [SECONDS [BUILD_FOLDER]].
# Builds the fuzzer in the build folder (build/ by default, configured if need be) and
# feeds the settings reader generated files for SECONDS seconds (default 300). A crash or
# a reading that breaks the rules stops the run and leaves the input in
# BUILD_FOLDER/fuzz/crash-*; what the run learnt stays in BUILD_FOLDER/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
build=${2:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$build" --target settings_fuzzer
mkdir -p "$build/fuzz/corpus"
exec "$build/fuzz/settings_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict=fuzz/settings.dict -artifact_prefix="$build/fuzz/" "$build/fuzz/corpus" fuzz/seeds
