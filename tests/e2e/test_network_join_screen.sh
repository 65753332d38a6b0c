# Joining from the menu, a host that is not there: Network game, then Join a game; the
# address typed into the field with real keys; Enter tries it in a window captioned for
# player 2; the game comes back to the field with the reason under it and the text kept,
# in the window captioned as before; ESC goes back to the network screen, ESC again to
# the main menu.
source "$SOURCE_DIR/tests/e2e/lib.sh"

e2e_scratch
write_config "[FULLSCREEEN] 0" "[SCREENWIDTH] 800 [SCREENHEIGHT] 600" "[SOUND_ON] 0" \
    "[USE_TEXTURING] 1" "[USE_MIPMAPPED_TEXTURES] 0" "[PLAYER2_COMPUTER] 0"
read_menu_size

# A UDP port on this machine that no one listens on: taken from the system, then let go.
silent_port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The network screens' colours: their dark blue, the field's rim and face, the reason's ink.
NETWORK_BLUE="20 30 60"
FIELD_RIM="150 170 220"
# The field and the line under it, in the 800 x 600 window.
FIELD="600x36+100+250"
REASON_AREA="600x40+100+300"

network_screen_shown() { pixel_is 2 2 "$NETWORK_BLUE"; }
join_screen_shown() { network_screen_shown && pixel_is 100 260 "$FIELD_RIM" && pixel_is 105 260 "0 0 0"; }
area() { import -window root -crop "$1" -depth 8 txt:- | tail -n +2 | sed 's/^[^:]*: *//; s/ .*//'; }
reason_shown() { area "$REASON_AREA" | grep -q '^(255,200,120)'; }
caption_is() { [ "$(xdotool getwindowname "$GAME_WINDOW")" = "$1" ]; }

# No STUN server on the internet is asked from a test.
GAME_OPTIONS=--no-stun
start_game
wait_for_game_window
wait_until "the first menu frame" menu_shown
menu_point 315 211
click_until "the network screen" network_screen_shown
note "Network game: the network screen"

wait_until "the pointer on Join a game" move_pointer_until_shown 400 292
click_until "the Join screen" join_screen_shown
reason_shown && fail "a reason under the field before anything was tried"
note "Join a game: the field"

xdotool type --delay 80 "127.0.0.1:$silent_port"
# The last character drawn: the field stops changing.
typed=$(area "$FIELD")
wait_until "the typed text to be drawn" eval 'sleep 0.3; now=$(area "$FIELD"); [ "$now" = "$typed" ] || { typed=$now; false; }'
typed=$(area "$FIELD")
screenshot join_typed "$GAME_WINDOW"

xdotool key Return
wait_until "the caption of player 2" caption_is "Rovodoruvo - player 2"
note "Enter: connecting as player 2"
# The guest gives up on a host that does not answer within seconds.
wait_until "the reason under the field" reason_shown
join_screen_shown || fail "the Join screen is not back with the reason"
[ "$(area "$FIELD")" = "$typed" ] || fail "the field does not show the text typed"
caption_is "Rovodoruvo" || fail "the caption stayed $(xdotool getwindowname "$GAME_WINDOW")"
screenshot join_reason "$GAME_WINDOW"
note "the host did not answer: back at the field, the text kept, the reason under it"

xdotool key Escape
wait_until "the network screen again" eval 'network_screen_shown && ! join_screen_shown'
xdotool key Escape
wait_until "the main menu again" menu_shown
game_running || fail "the game ended"
note "ESC: the network screen, ESC again: the main menu"
