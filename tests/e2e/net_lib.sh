# Helpers for the network tests, on top of match_lib.sh: two real games, the host on the
# test's own X server and the guest on a second one started here, talking over 127.0.0.1.
# `side host` or `side guest` points every helper of lib.sh and match_lib.sh (window,
# pixels, input, scratch folder, exit code) at that game.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

mkdir -p "$ARTIFACT_DIR"
# A free UDP port, as the system hands one out to a socket bound to port 0: tests running
# side by side never meet on it.
free_udp_port() {
    local port
    port=$(python3 -c 'import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("", 0))
print(s.getsockname()[1])') && [[ $port =~ ^[0-9]+$ ]] || fail "no free UDP port: '$port'"
    echo "$port"
}
# The host's port in this test.
NET_PORT=$(free_udp_port)
HOST_CAPTION="Rovodoruvo - player 1"
GUEST_CAPTION="Rovodoruvo - player 2"
SIDE=
SECOND_XVFB=
SIDE_VARIABLES="DISPLAY SCRATCH SOUND_FILE FRAME FRAME_LOG GAME_PID GAME_KEEPER GAME_WINDOW GAME_X GAME_Y GAME_W GAME_H
    GAME_RC GAME_STARTED PANEL_TOP MENU_PICTURE CAPTION"

side() {
    local name
    if [ -n "$SIDE" ]; then
        for name in $SIDE_VARIABLES; do
            eval "${SIDE}_$name=\${$name:-}"
        done
    fi
    SIDE=$1
    for name in $SIDE_VARIABLES; do
        eval "$name=\${${SIDE}_$name:-}"
    done
}

window_gone() { [ -z "$(visible_window "$CAPTION")" ]; }

# A game on either side that dies of a signal fails the test at once, whichever side the
# test looks at: the other side's pid and folder are those kept when the test left it.
no_game_crashed() {  # [what the test waits for]
    local other
    other=$([ "$SIDE" = host ] && echo guest || echo host)
    local pid_name=${other}_GAME_PID folder_name=${other}_SCRATCH
    if game_crashed "${!pid_name:-}" "${!folder_name:-}"; then
        game_has_ended "the $other's game" "${!folder_name}" "${1:-}"
    fi
    if game_crashed "${GAME_PID:-}" "${SCRATCH:-}"; then game_has_ended "the $SIDE's game" "$SCRATCH" "${1:-}"; fi
}

net_cleanup() {
    local s
    for s in host guest; do
        side "$s"
        [ -n "$SCRATCH" ] && e2e_cleanup
    done
    [ -n "$SECOND_XVFB" ] && kill "$SECOND_XVFB" 2>/dev/null
}

# The guest's X server, as tests/xrun.sh starts the host's.
start_second_display() {
    local file
    file=$(mktemp)
    Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset -r >"$file" 2>/dev/null &
    SECOND_XVFB=$!
    wait_until "the second X server" test -s "$file"
    guest_DISPLAY=":$(head -n1 "$file")"
    rm -f "$file"
}

# start_side host|guest [VAR=value...] : that side's game in a scratch folder of its own,
# in an 800 x 600 window, its messages on standard output; waits for its window.
start_side() {
    local which=$1
    shift
    side "$which"
    # A game started again on a side leaves nothing of the one before.
    [ -n "$SCRATCH" ] && e2e_cleanup
    e2e_scratch
    trap net_cleanup EXIT
    FRAME=$SCRATCH/frame.png
    [ -n "${PANEL_H:-}" ] || read_panel_height
    frame_probe
    write_config "[FULLSCREEEN] 0" "[SCREENWIDTH] 800" "[SCREENHEIGHT] 600" "[SOUND_ON] 1" \
        "[USE_TEXTURING] 1" "[USE_MIPMAPPED_TEXTURES] 0"
    if [ "$which" = host ]; then
        CAPTION=$HOST_CAPTION
        # On loopback there is no router to ask: only a test of the router sets ASK_ROUTER.
        # No STUN server on the internet is asked from a test: a test's own come with --stun
        # in NET_OPTIONS.
        GAME_OPTIONS="--host --port $NET_PORT"
        [ -n "${ASK_ROUTER:-}" ] || GAME_OPTIONS+=" --no-upnp"
        [[ " ${NET_OPTIONS:-} " == *" --stun "* ]] || GAME_OPTIONS+=" --no-stun"
    else
        CAPTION=$GUEST_CAPTION
        GAME_OPTIONS="--join ${GUEST_JOINS:-127.0.0.1:$NET_PORT}"
    fi
    # Options of a test's own for both sides, such as the STUN servers of its lab.
    GAME_OPTIONS+=${NET_OPTIONS:+ $NET_OPTIONS}
    # The host's random numbers are fixed; the turn probe goes into both games. A sanitizer
    # build wants its runtime first, and its own preloaded library after ours.
    local preload=${NET_TURN_PROBE:-}
    [ "$which" = host ] && preload="$FIXED_RAND_LIBRARY${preload:+ $preload}"
    local environment=(PATH="$NO_XMESSAGE" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
        "${FRAME_PROBE_ENVIRONMENT[@]}")
    [ -n "$preload" ] && environment+=(LD_PRELOAD="$preload${LD_PRELOAD:+ $LD_PRELOAD}")
    start_game "${environment[@]}" "$@"
    wait_until "the window '$CAPTION'" eval '[ -n "$(visible_window "$CAPTION")" ]'
    GAME_WINDOW=$(visible_window "$CAPTION")
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$GAME_WINDOW")"
    GAME_X=$X GAME_Y=$Y GAME_W=$WIDTH GAME_H=$HEIGHT
    [ "$GAME_W x $GAME_H" = "800 x 600" ] || fail "$which window is $GAME_W x $GAME_H"
    PANEL_TOP=$((GAME_H - PANEL_H))
}

# The host's hosting screen: the waiting screens' dark blue at both corners, and at its
# top the cream ink of its title, where no other screen of the game has words. In the
# last grab, or in a new one.
NOTICE_BLUE="20 30 60"
TITLE_INK="255,248,228"
hosting_in_frame() {
    [ "$(rgb 5 5)" = "$NOTICE_BLUE" ] && [ "$(rgb $((GAME_W - 5)) $((GAME_H - 5)))" = "$NOTICE_BLUE" ] &&
        convert "$FRAME" -crop 300x40+250+20 -depth 8 txt:- | grep -q "($TITLE_INK)"
}
hosting_screen_shown() { grab && hosting_in_frame; }
# The hosting screen, its pointer parked out of the way, until two grabs in a row agree.
steady_hosting_screen() {
    hosting_screen_shown || return 1
    cp "$FRAME" "$SCRATCH/hosting_before.png"
    hosting_screen_shown && same_picture "$FRAME" "$SCRATCH/hosting_before.png"
}
wait_for_hosting_screen() {
    park_pointer
    wait_until "the hosting screen" hosting_screen_shown
    wait_until "the game's pointer parked" pointer_parked
    wait_until "a steady hosting screen" steady_hosting_screen
    note "hosting screen shown"
}
# The host's menu, not its hosting screen (whose plain blue the menu's check would take).
host_menu_shown() { menu_shown && ! hosting_screen_shown; }

# The menu picture's size (MENU_W, MENU_H) and the aiming panel's height (PANEL_H).
# The host with its random numbers fixed (comma-separated), on its hosting screen as a
# host that waits, and the second X server ready for a guest.
start_host() {
    read_panel_height
    guest_DISPLAY=
    host_DISPLAY=$DISPLAY
    start_second_display
    start_side host FIXED_RAND="$1"
    wait_for_hosting_screen
    status_line_is_now waiting
}

# Both games: the host, then the guest, joined once the host's status line says so.
start_host_and_guest() {
    start_host "$1"
    join_guest
}

# The guest joins the host. The first guest takes the host from its hosting screen to its
# menu, whose status line is then kept as joined; a guest that comes to a host at its menu
# (after another left: give the name its status line was kept under) changes that line.
join_guest() {
    start_side guest
    side host
    if [ -z "${1:-}" ]; then
        wait_until "the host's menu once player 2 has joined" host_menu_shown
        status_line joined
        remember_menu
    else
        wait_until "the host's status line to say player 2 has joined" status_line_is_not "$1"
        keep_status_line joined
    fi
    note "player 2 has joined"
}

# What the host shows of whom it waits for, kept under a name to compare with: the whole
# hosting screen while that is up (its code, its field, its findings and news), or else
# the menu's status line in the top-left corner (its first STATUS_W pixels, 400 by default).
status_line() {
    grab
    if hosting_in_frame; then
        cp "$FRAME" "$SCRATCH/status_$1.png"
    else
        cut_out 0 0 "${STATUS_W:-400}" 14 "$SCRATCH/status_$1.png"
    fi
}
status_line_is_now() { status_line "$1"; }
status_line_is_not() {
    status_line now
    ! same_picture "$SCRATCH/status_now.png" "$SCRATCH/status_$1.png"
}
# The line that status_line_is_not last saw, kept under a name.
keep_status_line() { cp "$SCRATCH/status_now.png" "$SCRATCH/status_$1.png"; }

# ESC on the hosting screen of a game started with --host ends it as Exit on the host's
# menu does.
stop_hosting() {
    press_key Escape
    wait_until "the host's window to go after ESC" window_gone
}

# The guest's waiting screens: the dark blue of its notices at both corners.
notice_shown() {
    grab
    [ "$(rgb 5 5)" = "$NOTICE_BLUE" ] && [ "$(rgb $((GAME_W - 5)) $((GAME_H - 5)))" = "$NOTICE_BLUE" ]
}

# The last grab's notice says this on its first line: the ink of the line, which stands
# centred with its foot 6 pixels above the window's middle, is the very ink of the words
# in the game's font (NOTICE_WORDS writes them). Every notice is blue: only its words tell
# connecting, a lost connection and waiting for a match apart.
notice_says() {  # first line
    [ -x "${NOTICE_WORDS:-}" ] || fail "NOTICE_WORDS is not set to the notice_words tool"
    local size height
    size=$("$NOTICE_WORDS" "$GAME_DATA_DIR/fonts.dat" "$1" "$SCRATCH/words.bmp") && [[ $size =~ ^[0-9]+\ [0-9]+$ ]] ||
        fail "notice_words could not write '$1': $size"
    read -r _ height <<<"$size"
    # Two rows to spare either way; the second line starts 6 pixels below the middle.
    cut_out 0 $((GAME_H / 2 - height - 8)) "$GAME_W" $((height + 4)) "$SCRATCH/words_shown.png"
    ink "$SCRATCH/words.bmp" "$SCRATCH/words_ink.png"
    ink "$SCRATCH/words_shown.png" "$SCRATCH/words_shown_ink.png"
    same_picture "$SCRATCH/words_shown_ink.png" "$SCRATCH/words_ink.png"
}
# The white ink of a picture, trimmed to its box.
ink() {  # picture ink
    convert "$1" -colorspace gray -threshold 50% -trim +repage -type bilevel "PNG24:$2" ||
        fail "cannot take the ink of $1"
}

# The guest in, waiting for player 1 to choose a match.
guest_waits_for_a_match() { notice_shown && notice_says "Waiting for player 1 to choose a match"; }

# Over the turn probe's log of the watching machine (NET_TURN_PROBE): microseconds from a
# SPACE pressed at PRESSED (ns) to the first frame of the shot there, or "missing".
space_to_shot_us() {  # pressed watching_log
    local shown
    shown=$(awk -v t="$1" '$1 == "scene" && $2 > t { print $2; exit }' "$2")
    [ -n "$shown" ] && echo $(((shown - $1) / 1000)) || echo missing
}
# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Both windows show the result with these scores.
both_show_result() {  # player 1's score, player 2's score, winner or none
    local s
    for s in host guest; do
        side $s
        wait_until "the result screen on the $s" result_screen_shown
        save_frame "${s}_result_$1_$2"
        expect_result_scores "$1" "$2"
        if [ "$3" = none ]; then expect_no_winner_line; else expect_winner_line "$3"; fi
    done
    note "both show $1 - $2 (winner: $3)"
}
# Each side dismisses its own result screen, the guest first.
dismiss_both() {
    side guest
    dismiss_result
    side host
    dismiss_result
}
