#!/usr/bin/env bash
# The long run of the settings fuzzer: builds it in build/ (after ./setup.sh test or play)
# and feeds the settings reader generated files for SECONDS seconds (default 300). Any
# crash or reading that breaks the rules stops the run and leaves the input as crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target settings_fuzzer
mkdir -p build/fuzz/corpus
exec build/fuzz/settings_fuzzer -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict=fuzz/settings.dict -artifact_prefix=build/fuzz/ build/fuzz/corpus fuzz/seeds
