# Who plays player 2, chosen on the menu's fifth item: it gets its outline and the hover
# sound like the other items; each left click moves it to the next choice (a person, the
# computer easy, the computer hard, and round again), once however long the button is
# held; the choice holds through a match, and at exit it is written back as the seventh
# line of config.txt, which the six-line file the game started with gains. The next start
# reads it and shows it.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

# The fifth item, just above Exit, in menu picture pixels: a point at the right end of its
# hot area, and the face of its plate left of the pointer, where the game writes the words.
PLAYER2_POINT="319 338"
FACE_X=151 FACE_Y=331 FACE_W=165 FACE_H=15

face_now() {  # file: the words on the fifth item as the window shows them now
    grab
    cut_out $((GAME_W / 2 - MENU_W / 2 + FACE_X)) $((GAME_H / 2 - MENU_H / 2 + FACE_Y)) \
        "$FACE_W" "$FACE_H" "$1"
}
face_is_not() { face_now "$SCRATCH/face_now.png" && ! same_picture "$SCRATCH/face_now.png" "$1"; }
face_is() { face_now "$SCRATCH/face_now.png" && same_picture "$SCRATCH/face_now.png" "$1"; }

# next_choice FROM TO : presses the left button until the words change from picture FROM,
# keeps it held a second while they stay as they became, saved as TO, then lets go.
next_choice() {
    xdotool mousedown 1
    wait_until "the words to change" face_is_not "$1"
    cp "$SCRATCH/face_now.png" "$2"
    local look
    for look in 1 2 3 4 5; do
        sleep 0.2
        face_is "$2" || { xdotool mouseup 1; fail "the words changed again while the button was held"; }
    done
    xdotool mouseup 1
    # The game looks at the button once a frame: the release must fall into one before
    # the next press.
    sleep 0.3
}

start_match_game 0,0,0,0,0,0
! grep -q PLAYER2 "$SCRATCH/config.txt" || fail "the test should start from the six older settings alone"
wait_until "the menu" menu_shown

menu_point $PLAYER2_POINT
wait_until "the fifth item's outline" menu_pixel_is 149 338 "$WHITE"
wait_until "the hover sound" sound_bursts_are 1
face_now "$SCRATCH/human.png"
save_frame player2_human
note "onto the fifth item: outlined, one hover sound"

next_choice "$SCRATCH/human.png" "$SCRATCH/easy.png"
next_choice "$SCRATCH/easy.png" "$SCRATCH/hard.png"
save_frame player2_hard
! same_picture "$SCRATCH/hard.png" "$SCRATCH/human.png" || fail "the third choice looks like the first"
next_choice "$SCRATCH/hard.png" "$SCRATCH/again.png"
same_picture "$SCRATCH/again.png" "$SCRATCH/human.png" || fail "three clicks did not come round to the first choice"
note "three clicks: three different choices, then the first again"
next_choice "$SCRATCH/again.png" "$SCRATCH/easy_again.png"
same_picture "$SCRATCH/easy_again.png" "$SCRATCH/easy.png" || fail "the fourth click did not show the second choice"
[ "$(sound_bursts)" = 1 ] || fail "clicks on the item played sounds: $(sound_played)"
note "a fourth click: the computer (easy), shown as before"

# A single game abandoned at once: the menu comes back as it was left, choice included.
remember_menu
choose "$SINGLE_GAME"
wait_until "player 1's aiming panel" panel_of 1
press_key Escape
wait_until "the menu after the match" back_in_menu
note "the choice holds through a match"

exit_from_menu 1

# The file written back is read at the next start, and the menu shows its choice.
start_game PATH="$NO_XMESSAGE"
wait_for_game_window
wait_until "the menu" menu_shown
park_pointer
wait_until "the words of the choice in config.txt" face_is "$SCRATCH/easy.png"
note "the next start shows the computer (easy) from config.txt"
exit_from_menu 1
