# Long play: seven best-of-five matches back to back in one process, 21 games played with
# real X input, each won by player 1's first shot. At the start of every game's aiming
# turn the game's resident memory, its memory in use from malloc and its display lists
# alive are recorded; once the first match has warmed the libraries' caches up, none of
# them may grow from game to game. At the end every list made has been deleted.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

MATCHES=7
GAMES_PER_MATCH=3
WARM_UP_GAMES=3          # the first match, in which the libraries' caches may still fill
RSS_TOLERANCE_KB=3072    # resident memory moves by a megabyte or two as Mesa's pages come and go
HEAP_TOLERANCE_KB=16     # malloc's count moves by a few hundred bytes: about 1 kB a game
TABLE=$ARTIFACT_DIR/${TEST_NAME}.txt

# Every random number 0, for the whole run: every game the cannons stand at (-17, 7) and
# (17, 7) behind a wall 3.5 high, where player 1's starting aim destroys player 2's
# cannon.
export FIXED_RAND_CYCLE=1
export GL_LIST_COUNTER_FILE=gl_lists.txt   # in the folder the game runs in
FIXED_RAND_LIBRARY="$FIXED_RAND_LIBRARY $GL_LIST_COUNTER_LIBRARY"
start_match_game 0

# A field of the counter's last line: live N made M deleted D heap H reports R.
counter() {
    awk -v name="$1" '{ for (i = 1; i < NF; i += 2) if ($i == name) print $(i + 1) }' \
        "$SCRATCH/$GL_LIST_COUNTER_FILE" 2>/dev/null
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$GAME_PID/status"; }

# Asks the game for a fresh line, written at its next frame, and waits for it.
fresh_report() {
    local before
    before=$(counter reports)
    kill -USR1 "$GAME_PID"
    wait_until "a report from the game" eval '[ "$(counter reports)" != "$before" ]'
}

# The menu as first seen, pointer parked.
menu_is_back() {
    [ "$(pixel 0 $((GAME_H / 2)))" = "$MENU_BACKGROUND" ] && back_in_menu
}

# Player 1's shot ends the game: either the result screen comes, or player 2's panel
# does, and then player 1 has missed.
game_over_or_missed() { result_screen_shown || panel_of 2; }

RSS=()
HEAP=()
LIVE=()
# One game: the measures taken while player 1 aims, then the winning shot.
play_game_won_by_player1() {  # game number
    wait_until "player 1's aiming panel" panel_of 1
    fresh_report
    RSS[$1]=$(rss_kb)
    HEAP[$1]=$(counter heap)
    LIVE[$1]=$(counter live)
    echo "$1 ${RSS[$1]} ${HEAP[$1]} ${LIVE[$1]}" >>"$TABLE"
    note "game $1: VmRSS ${RSS[$1]} kB, malloc in use ${HEAP[$1]} bytes, display lists alive ${LIVE[$1]}"
    fire_with_space
    wait_until "the end of player 1's shot" game_over_or_missed
    result_screen_shown || fail "player 1 missed in game $1"
}

remember_menu
MENU_BACKGROUND=$(pixel 0 $((GAME_H / 2)))
echo "game vmrss_kb malloc_bytes display_lists" >"$TABLE"
game=0
for ((match = 1; match <= MATCHES; match++)); do
    choose "$BEST_OF_FIVE"
    for ((won = 1; won <= GAMES_PER_MATCH; won++)); do
        game=$((game + 1))
        play_game_won_by_player1 "$game"
        dismiss_result
    done
    # Three games won: the match is over and the menu is back.
    wait_until "the menu after match $match" menu_is_back
done
save_frame menu_after_long_play

# The scene objects hold their lists for the whole run, and the wall is rebuilt in its own
# list every game: the number alive is the same in every game.
[ "${LIVE[1]}" -ge 6 ] || fail "only ${LIVE[1]} display lists alive: the counter does not see the game's"
for ((g = 2; g <= game; g++)); do
    [ "${LIVE[g]}" = "${LIVE[1]}" ] || fail "display lists alive: ${LIVE[1]} in game 1, ${LIVE[g]} in game $g"
done
note "display lists alive: ${LIVE[1]} in each of $game games"

# expect_flat NAME UNIT TOLERANCE VALUE... : every game after the second match holds no
# more than the highest of the second match (the first after the warm-up) plus TOLERANCE.
# What a game holds is judged by the least of it and every game after it: a leak stays and
# shows in all of them, while memory caught in use at the moment of one reading (Mesa's
# software renderer keeps its buffers for a frame in flight) is gone by the next.
expect_flat() {
    local name=$1 unit=$2 tolerance=$3
    shift 3
    local values=("" "$@") base=0 g first=$((WARM_UP_GAMES + 1)) last=$((WARM_UP_GAMES + GAMES_PER_MATCH))
    for ((g = first; g <= last; g++)); do
        [ "${values[g]}" -gt "$base" ] && base=${values[g]}
    done
    local kept=${values[game]}
    for ((g = game; g > last; g--)); do
        [ "${values[g]}" -lt "$kept" ] && kept=${values[g]}
        [ $((kept - base)) -le "$tolerance" ] ||
            fail "$name grew from at most $base $unit in games $first-$last to $kept $unit kept from game $g on (table in $TABLE)"
    done
    note "$name: at most $base $unit in games $first-$last, ${values[game]} $unit in game $game"
}

# Built with AddressSanitizer the game holds freed memory back in a quarantine of a few
# hundred megabytes that it recycles as it goes, and malloc's own count is not kept;
# there LeakSanitizer's check at exit stands in for these two.
if ldd "$GAME_BINARY" | grep -q libasan; then
    note "memory recorded in $TABLE, not compared: a sanitizer build"
else
    expect_flat VmRSS kB "$RSS_TOLERANCE_KB" "${RSS[@]:1}"
    expect_flat "malloc in use" bytes $((HEAP_TOLERANCE_KB * 1024)) "${HEAP[@]:1}"
fi

exit_from_menu
[ "$(counter live)" = 0 ] && [ "$(counter made)" = "$(counter deleted)" ] ||
    fail "display lists at exit: $(cat "$SCRATCH/$GL_LIST_COUNTER_FILE")"
note "at exit every display list made ($(counter made)) was deleted"
