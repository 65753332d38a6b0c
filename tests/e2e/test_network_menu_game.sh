# Hosting and joining from the game's own screens, as two friends without a command line
# would: one game chooses Network game, then Host a game (window "Rovodoruvo - player 1"),
# and waits on its hosting screen; the other starts as the desktop's "Join a network game"
# starts it (--join-screen), types the host's address into the field and presses Enter
# (window "Rovodoruvo - player 2"). The host's hosting screen gives way to its menu; it
# chooses Single game, and the match comes up on both machines. A host that stops hosting
# with ESC is back on the network screen.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

NETWORK_BLUE="20 30 60"
FIELD_RIM="150 170 220"
network_screen_shown() { pixel_is 2 2 "$NETWORK_BLUE"; }
join_screen_shown() { network_screen_shown && pixel_is 100 260 "$FIELD_RIM" && pixel_is 105 260 "0 0 0"; }
caption_is() { [ "$(xdotool getwindowname "$GAME_WINDOW")" = "$1" ]; }

# play_side host|guest [option] : that side's game in an 800 x 600 window, started plainly
# or with the option given; waits for its window.
play_side() {
    side "$1"
    e2e_scratch
    trap net_cleanup EXIT
    FRAME=$SCRATCH/frame.png
    CAPTION=Rovodoruvo
    write_config "[FULLSCREEEN] 0" "[SCREENWIDTH] 800" "[SCREENHEIGHT] 600" "[SOUND_ON] 0" \
        "[USE_TEXTURING] 1" "[USE_MIPMAPPED_TEXTURES] 0"
    GAME_OPTIONS="--no-stun${2:+ $2}"   # no STUN server on the internet is asked from a test
    start_game PATH="$NO_XMESSAGE"
    wait_for_game_window
}

read_menu_size
host_DISPLAY=$DISPLAY
start_second_display

play_side host
wait_until "the host's menu" menu_shown
menu_point 315 211
click_until "the network screen" network_screen_shown
# Host a game is the choice the keys start on.
xdotool key Return
wait_until "the caption of player 1" caption_is "Rovodoruvo - player 1"
# A key belongs to the screen it was pressed on: ESC waits for the hosting screen.
wait_until "the hosting screen" hosting_screen_shown
note "Host a game: the hosting screen, as player 1"
press_key Escape
wait_until "the network screen after ESC" eval 'network_screen_shown && ! hosting_screen_shown'
wait_until "the caption of the game at one keyboard" caption_is Rovodoruvo
note "ESC on the hosting screen: the network screen, hosting stopped"
# Hosting again, on the same port: the one before let it go.
xdotool key Return
wait_until "the caption of player 1" caption_is "Rovodoruvo - player 1"
wait_until "the hosting screen again" hosting_screen_shown

play_side guest --join-screen
wait_until "the Join screen at start" join_screen_shown
note "--join-screen: the Join screen"
xdotool type --delay 80 "127.0.0.1"
xdotool key Return
wait_until "the caption of player 2" caption_is "Rovodoruvo - player 2"
wait_until "the guest's waiting screen" guest_waits_for_a_match
note "Enter: the guest waits for player 1, as player 2"

side host
wait_until "the host's menu once player 2 has joined" host_menu_shown
note "player 2 joined: the host's menu"
choose "$SINGLE_GAME"
side guest
wait_until "the match on the guest" eval '! notice_shown && ! join_screen_shown'
caption_is "Rovodoruvo - player 2" || fail "the guest's caption is $(xdotool getwindowname "$GAME_WINDOW")"
save_frame guest_in_match
note "Single game on the host: the match is on the guest's screen"
