#!/usr/bin/env bash
# One single game played through under valgrind's memcheck with real X input: Single game
# in the menu, player 1's first shot destroys player 2's cannon (every random number 0),
# the result screen, Exit. Passes when memcheck found no invalid memory access and nothing
# the game allocated is definitely lost; what the libraries keep for themselves is named
# in tests/sanitizers/valgrind.supp. Usage: tools/valgrind-match.sh [BUILD_FOLDER], the
# build folder being build/ by default (configured and brought up to date first); runs on
# an X server of its own. The full report is left in BUILD_FOLDER/artifacts/valgrind-match.log.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build}

if [ -z "${VALGRIND_MATCH_ON_X:-}" ]; then
    [ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON || exit 1
    cmake --build "$BUILD" --target rovodoruvo game_assets fixed_rand || exit 1
    VALGRIND_MATCH_ON_X=1 exec tests/xrun.sh "$0" "$@"
fi

export SOURCE_DIR=$ROOT BUILD_DIR=$(cd "$BUILD" && pwd)
export GAME_DATA_DIR=$BUILD_DIR/data ARTIFACT_DIR=$BUILD_DIR/artifacts
export FIXED_RAND_LIBRARY=$BUILD_DIR/tests/libfixed_rand.so
LOG=$ARTIFACT_DIR/valgrind-match.log
mkdir -p "$ARTIFACT_DIR"

# The game under memcheck: a wrapper in its place, so the helpers start, watch and stop
# it as they would the game itself.
# The game runs with a PATH where nothing is found (its messages then go to standard
# output), so valgrind is named in full.
VALGRIND=$(command -v valgrind) || { echo "valgrind is not installed" >&2; exit 1; }
WRAPPER=$(mktemp)
cat >"$WRAPPER" <<EOF
#!/bin/sh
exec $VALGRIND --tool=memcheck --leak-check=full --show-leak-kinds=definite \\
    --errors-for-leak-kinds=definite --error-exitcode=99 --num-callers=40 \\
    --keep-debuginfo=yes --child-silent-after-fork=yes --suppressions=$ROOT/tests/sanitizers/valgrind.supp \\
    --log-file=$LOG "$BUILD_DIR/rovodoruvo"
EOF
chmod +x "$WRAPPER"
export GAME_BINARY=$WRAPPER
# A frame takes a second or more under memcheck.
export E2E_TIMEOUT=${E2E_TIMEOUT:-600}

source "$ROOT/tests/e2e/match_lib.sh"

# Under memcheck the game looks at the mouse and keys seldom, so each press is held until
# the game has acted on it.
hold_key_until() {  # key, what, condition...
    local key=$1 what=$2
    shift 2
    xdotool keydown "$key"
    wait_until "$what" "$@"
    xdotool keyup "$key"
}
menu_gone() { [ "$(pixel 0 $((GAME_H / 2)))" != "$MENU_BACKGROUND" ]; }
result_gone() { ! result_screen_shown; }
no_panel() { [ "$(panel_owner)" = none ]; }

[ "$(shot_outcome -17 7 17 7 50 30 0 3.5)" = hit ] || fail "player 1's starting shot should hit"
export FIXED_RAND_CYCLE=1
start_match_game 0
trap 'rm -f "$WRAPPER"; e2e_cleanup' EXIT
wait_until "the menu" menu_shown
note "menu shown $(seconds_since_start) s after launch"
MENU_BACKGROUND=$(pixel 0 $((GAME_H / 2)))

menu_point $SINGLE_GAME
click_until "the menu to close" menu_gone
wait_until "player 1's aiming panel" panel_of 1
note "player 1 aims"
hold_key_until space "the shot to leave" no_panel
wait_until "the result screen" result_screen_shown
note "result screen"
hold_key_until a "the menu after the result screen" result_gone
wait_until "the menu" menu_shown
menu_point $EXIT_ITEM
click_until "the game to leave the menu" menu_gone
wait_for_exit
note "game ended with exit code $GAME_RC"

grep -E "ERROR SUMMARY|definitely lost|indirectly lost|suppressed:" "$LOG" | sed 's/^==[0-9]*== *//'
[ "$GAME_RC" = 0 ] || fail "exit code $GAME_RC: memcheck found errors, see $LOG"
grep -q "ERROR SUMMARY: 0 errors" "$LOG" || fail "memcheck found errors, see $LOG"
grep -qE "definitely lost: 0 bytes|All heap blocks were freed" "$LOG" || fail "memory definitely lost, see $LOG"
note "valgrind: no invalid access, nothing definitely lost"
