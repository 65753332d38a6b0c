# Hosting from the menu when the game's port is taken: Network game, then Host a game with
# the keys; the game stays up and says on the network screen, in words, why it cannot
# host, and ESC still goes back to the main menu.
source "$SOURCE_DIR/tests/e2e/lib.sh"

e2e_scratch
write_config "[FULLSCREEEN] 0" "[SCREENWIDTH] 800 [SCREENHEIGHT] 600" "[SOUND_ON] 0" \
    "[USE_TEXTURING] 1" "[USE_MIPMAPPED_TEXTURES] 0" "[PLAYER2_COMPUTER] 0"
read_menu_size

# UDP port 4977 held for the whole test (by this holder, or by whoever holds it already).
python3 -c '
import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try:
    s.bind(("0.0.0.0", 4977))
except OSError:
    pass
time.sleep(600)' &
holder=$!
trap 'kill $holder 2>/dev/null; e2e_cleanup' EXIT
wait_until "UDP port 4977 to be held" eval 'ss -Huln "sport = :4977" | grep -q .'

NETWORK_BLUE="20 30 60"
PROBLEM_AREA="720x60+40+395"
network_screen_shown() { pixel_is 2 2 "$NETWORK_BLUE"; }
area() { import -window root -crop "$1" -depth 8 txt:- | tail -n +2 | sed 's/^[^:]*: *//; s/ .*//'; }
problem_shown() { area "$PROBLEM_AREA" | grep -q '^(255,200,120)'; }

# No STUN server on the internet is asked from a test.
GAME_OPTIONS=--no-stun
start_game
wait_for_game_window
wait_until "the first menu frame" menu_shown
menu_point 315 211
click_until "the network screen" network_screen_shown
problem_shown && fail "a problem shown before anything was tried"

# Host a game is the choice the keys start on.
xdotool key Return
wait_until "the reason hosting failed" problem_shown
game_running || fail "the game ended"
network_screen_shown || fail "not back on the network screen"
screenshot host_port_in_use "$GAME_WINDOW"
note "Host a game with the port taken: the reason on the network screen"

xdotool key Escape
wait_until "the main menu again" menu_shown
game_running || fail "the game ended"
note "ESC: the main menu"
