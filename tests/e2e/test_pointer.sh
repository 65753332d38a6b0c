# The game's pointer is where the desktop's pointer is from the first motion on: the
# pointer resting in the window as it appears, one motion of the hand, and the game draws
# its pointer there while the desktop's stays put; again after the pointer leaves the
# window and comes back in somewhere else.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

# first_motion_lands X Y : one motion to window position (X, Y); the game draws its pointer
# there, and the desktop's pointer is still there.
first_motion_lands() {
    point_at "$1" "$2"
    wait_until "the game's pointer at $1, $2" pointer_shown "$1" "$2"
    local expected="x:$((GAME_X + $1)) y:$((GAME_Y + $2))"
    [ "$(xdotool getmouselocation | cut -d' ' -f1-2)" = "$expected" ] ||
        fail "the desktop's pointer went from $expected to $(xdotool getmouselocation)"
}

# Resting outside where the window will appear.
xdotool mousemove 1000 700
start_match_game 0,0,0,0,0,0
# The motion comes as soon as the window is there, as a player's hand may.
first_motion_lands 300 250
note "the first motion: the game's pointer where the desktop's is, and no jump"

# Out of the window and back in at another place.
xdotool mousemove $((GAME_X + GAME_W + 100)) $((GAME_Y + GAME_H / 2))
first_motion_lands 600 80
note "out and back in: the game's pointer follows at once"
exit_from_menu
