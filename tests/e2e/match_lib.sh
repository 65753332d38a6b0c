# Helpers for the tests that play matches, on top of lib.sh: the game started with its
# random numbers fixed, the aiming panels, the shot's outcome worked out in advance, and
# the result screen read back. Positions are in window pixels.
source "$SOURCE_DIR/tests/e2e/lib.sh"

TEST_NAME=$(basename "$0" .sh)
FRAME=

# A failure leaves a picture of the screen in the artifacts folder.
eval "fail_without_picture() $(declare -f fail | tail -n +2)"
fail() {
    timeout -k 5 10 import -window root "$ARTIFACT_DIR/${TEST_NAME}_failure.png" 2>/dev/null
    fail_without_picture "$@"
}

# The menu picture's size and the aiming panels' height, PANEL_H, from the datafiles.
read_panel_height() {
    read_menu_size
    PANEL_H=$(dat -l "$GAME_DATA_DIR/images.dat" | sed -n 's/.* PANEL1 .*([0-9]*x\([0-9]*\),.*/\1/p')
    [ -n "$PANEL_H" ] || fail "no PANEL1 object listed in images.dat"
}

# The turn probe (NET_TURN_PROBE, when set) goes into every game that plays a match: its
# log of the frames that showed the aiming panel come and go, FRAME_LOG, is the game's own
# word that a shot has left, however slow the screen grabs. NET_TURN_PROBE_FILE, when a
# test sets it, names the log. Sets FRAME_LOG and the probe's environment,
# FRAME_PROBE_ENVIRONMENT; call it with PANEL_H read and the scratch folder made.
frame_probe() {
    FRAME_PROBE_ENVIRONMENT=()
    FRAME_LOG=
    [ -n "${NET_TURN_PROBE:-}" ] || return 0
    FRAME_LOG=${NET_TURN_PROBE_FILE:-$SCRATCH/frames}
    # The power field's pixel, at (126, 64) of the panel, and a pixel near the bottom-right
    # corner of an 800 x 600 window, where the waiting screens are blue, in OpenGL's rows
    # from the bottom.
    FRAME_PROBE_ENVIRONMENT=(NET_TURN_PROBE_FILE="$FRAME_LOG" PANEL_PROBE_X=126 PANEL_PROBE_Y=$((PANEL_H - 65))
        NOTICE_PROBE_X=795 NOTICE_PROBE_Y=4)
}

# The game in a window of 800 x 600 with its first random numbers fixed (comma-separated),
# its sound going to lib.sh's file and its messages to standard output. The settings
# file is written loosely, so the canonical one found at the end is plainly a rewrite.
start_match_game() {
    e2e_scratch
    FRAME=$SCRATCH/frame.png
    write_config "[FULLSCREEEN] 0 [SCREENWIDTH] 800" "[SCREENHEIGHT]   600 [SOUND_ON] 1" \
        "[USE_TEXTURING] 1 [USE_MIPMAPPED_TEXTURES] 0"
    # MATCH_PLAYER2_COMPUTER, when set, gives player 2's seat to the computer.
    [ -n "${MATCH_PLAYER2_COMPUTER:-}" ] && echo "[PLAYER2_COMPUTER] $MATCH_PLAYER2_COMPUTER" >>"$SCRATCH/config.txt"
    read_panel_height
    frame_probe
    # A sanitizer build wants its runtime first; the preloaded rand comes before it. The
    # sanitizer build's tests preload a library of their own, kept after it.
    start_game PATH="$NO_XMESSAGE" FIXED_RAND="$1" "${FRAME_PROBE_ENVIRONMENT[@]}" \
        LD_PRELOAD="$FIXED_RAND_LIBRARY${NET_TURN_PROBE:+ $NET_TURN_PROBE}${LD_PRELOAD:+ $LD_PRELOAD}" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    wait_for_game_window
    [ "$GAME_W x $GAME_H" = "800 x 600" ] || fail "window is $GAME_W x $GAME_H"
    PANEL_TOP=$((GAME_H - PANEL_H))
}

# One grab of the window, then as many pixels as needed read from it. A grab that fails
# leaves no picture: a check must never read the one before, which a game that has died
# left behind. A game that has ended fails the test at once, told apart from an import
# that failed. A window that goes while it is being read can leave import waiting for
# ever, so each import has 10 s, and 5 more to end once told to. At a load of 27 on two
# processors an import of a live game's window ran out of them: while the game lives the
# grab is made again, saying so, for up to twice E2E_TIMEOUT; then it fails the test.
game_name() { if [ -n "${SIDE:-}" ]; then echo "the $SIDE's game"; else echo "the game"; fi; }
# The picture was taken between the start and the end of the import that made it: a grab
# keeps the start of the first such import since GRAB_FIRST_START was last emptied, and the
# end of the last, for a check timed by wait_until_timed.
GRAB_FIRST_START=
GRAB_LAST_END=
grab() {
    local said rc started end=$((SECONDS + 2 * E2E_TIMEOUT))
    for (( ; ; )); do
        rm -f "$FRAME"
        game_running || game_has_ended "$(game_name)" "$SCRATCH"
        started=$EPOCHREALTIME
        # A 4K window takes seconds to read on a busy machine: one read is given as long
        # as any wait, and only a window gone while it was read is waited on that long.
        said=$(timeout -k 5 "$E2E_TIMEOUT" import -window "$GAME_WINDOW" "$FRAME" 2>&1)
        rc=$?
        if [ "$rc" = 0 ] && [ -s "$FRAME" ]; then
            GRAB_FIRST_START=${GRAB_FIRST_START:-$started}
            GRAB_LAST_END=$EPOCHREALTIME
            return 0
        fi
        rm -f "$FRAME"
        # The game may have gone in the meantime; its keeper tells a moment after.
        game_gone_within 2 && game_has_ended "$(game_name)" "$SCRATCH"
        [ "$SECONDS" -lt "$end" ] || fail "could not grab the window${SIDE:+ of the $SIDE} (import exit code $rc): $said"
        echo "grab: import of the window${SIDE:+ of the $SIDE} failed (exit code $rc: $said); grabbing again" >&2
    done
}
game_gone_within() {  # seconds
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -le "$end" ]; do
        game_running || return 0
        sleep 0.1
    done
    return 1
}
rgb_format() { echo "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]"; }
rgb() { convert "$FRAME" -format "$(rgb_format "$1" "$2")" info:; }
cut_out() { convert "$FRAME" -crop "$3x$4+$1+$2" +repage "$5"; }   # x y w h file
# same_picture A B : the two pictures are the same pixel for pixel. compare exits 0 when
# they are, 1 when they differ (in size too) and 2 when it cannot compare them: that
# fails the test, so that no error passes for "not the same".
same_picture() {
    local result rc
    result=$(compare -metric AE "$1" "$2" null: 2>&1)
    rc=$?
    case $rc in
    0) return 0 ;;
    1) return 1 ;;
    *) fail "compare could not compare $1 with $2 (exit $rc): $result" ;;
    esac
}
park_pointer() { point_at 20 $((GAME_H - 20)); }   # off the menu items and the panel

save_frame() {
    grab
    cp "$FRAME" "$ARTIFACT_DIR/${TEST_NAME}_$1.png"
    note "screenshot $ARTIFACT_DIR/${TEST_NAME}_$1.png"
}
# Taken in the background after the given seconds, for moments too short to wait for
# with a check; the jobs are collected in PICTURES.
PICTURES=()
save_frame_later() {  # seconds, name
    (sleep "$1" && import -window "$GAME_WINDOW" "$ARTIFACT_DIR/${TEST_NAME}_$2.png") &
    PICTURES+=($!)
}

# The menu picture as first drawn, pointer parked: later the menu is back when its
# picture is again exactly this. Each game's own: one of a game before went with its
# scratch folder.
MENU_PICTURE=
remember_menu() {
    MENU_PICTURE=
    park_pointer
    wait_until "the menu" menu_shown
    wait_until "the game's pointer parked" pointer_parked
    wait_until "a steady menu picture" menu_picture_steady
    note "menu shown"
}
menu_picture_steady() {
    grab
    cut_out "$(menu_x)" "$(menu_y)" $((MENU_W * SCALE)) $((MENU_H * SCALE)) "$SCRATCH/menu_now.png"
    local last=$MENU_PICTURE
    MENU_PICTURE=$SCRATCH/menu_$RANDOM.png
    mv "$SCRATCH/menu_now.png" "$MENU_PICTURE"
    [ -n "$last" ] && same_picture "$MENU_PICTURE" "$last"
}
# The game's pointer drawn at the parking place, off the menu picture. The game draws it
# where the mouse last moved to, which after a match or at the start can be the middle of
# the picture: until it is parked, the mouse moves away and back for the game to follow.
pointer_parked() {
    pointer_shown 20 $((GAME_H - 20)) && return 0
    point_at 21 $((GAME_H - 21))
    park_pointer
    return 1
}
back_in_menu() {
    pointer_parked || return 1
    grab
    cut_out "$(menu_x)" "$(menu_y)" $((MENU_W * SCALE)) $((MENU_H * SCALE)) "$SCRATCH/menu_now.png"
    same_picture "$SCRATCH/menu_now.png" "$MENU_PICTURE"
}

# The game reads keys as held down once per frame or logic step, so a press lasts a
# while, as a player's would; held past two thirds of a second a key starts to repeat
# into the buffer that ends a result screen. One xdotool call times the hold itself,
# so a loaded machine cannot stretch it.
press_key() {  # key [seconds]
    xdotool keydown "$1" sleep "${2:-0.3}" keyup "$1"
}

# Clicks a menu item until the menu gives way to the match (on a loaded machine one menu
# frame can outlast a click; a click after that falls into the camera flight, which
# does not read the mouse).
choose() {  # "X Y" of the item in the picture
    menu_point $1
    local background tries
    background=$(pixel 0 $((GAME_H / 2)))
    for tries in 1 2 3 4 5; do
        click
        [ "$(pixel 0 $((GAME_H / 2)))" != "$background" ] && return 0
    done
    fail "the menu did not close on a click"
}

# Ends the result screen with a key, pressed again while the screen stays: on a loaded
# machine the screen can be up a moment before the game waits for the key.
dismiss_result() {
    local tries
    park_pointer
    for tries in 1 2 3 4 5; do
        xdotool key a
        sleep 0.5
        result_screen_shown || return 0
    done
    fail "the result screen stayed after five keys"
}

# Window position of the aiming panel's pixel (X, Y): the panel holds on to the window's
# bottom-left corner, SCALE times as large.
panel_x() { echo $(($1 * SCALE)); }
panel_y() { echo $((PANEL_TOP + $1 * SCALE)); }

# Whose aiming panel is at the bottom-left corner, from one grab: "none" unless its power
# field is black; then 1 or 2 by the colour of its header, blue or red.
panel_owner() {
    grab
    local field r g b
    read -r field r g b <<<"$(convert "$FRAME" -format \
        "%[fx:round(255*p{$(panel_x 126),$(panel_y 64)}.intensity)] $(rgb_format "$(panel_x 10)" "$(panel_y 4)")" info:)"
    if [ "$field" != 0 ]; then
        echo none
    elif [ $((b - r)) -gt 40 ]; then
        echo 1
    elif [ $((r - b)) -gt 40 ]; then
        echo 2
    else
        echo none
    fi
}
panel_of() { [ "$(panel_owner)" = "$1" ]; }
power_field() {  # the power field's pixels, as a checksum
    grab
    local -
    set -o pipefail
    # Two frames convert cannot read would otherwise hash alike, as the empty output.
    convert "$FRAME" -crop $((50 * SCALE))x$((28 * SCALE))+$(panel_x 78)+$(panel_y 38) +repage rgb:- | md5sum ||
        fail "cannot read the power field from $FRAME"
}
hold_power_minus() {  # seconds
    point_at "$(panel_x 135)" "$(panel_y 58)"
    xdotool mousedown 1
    sleep "$1"
    xdotool mouseup 1
    park_pointer
}
# SPACE, once: the game counts a press however long its frame, and its own frames
# (FRAME_LOG) show the shot leave. A second SPACE after a grab too slow to see the panel
# go could fall on the result screen that follows the shot, and end it unseen.
fire_with_space() {
    local pressed=${EPOCHREALTIME/./}000
    press_key space
    shot_left_after "$pressed"
}
# Waits until a frame after PRESSED (ns since the epoch) showed the panel gone.
shot_left_after() {  # pressed
    [ -n "${FRAME_LOG:-}" ] || fail "NET_TURN_PROBE is not set to the probe library: no frames to see a shot leave by"
    wait_until "the panel to go on SPACE${SIDE:+ on the $SIDE}" \
        awk -v t="$1" '$1 == "scene" && $2 > t { found = 1; exit } END { exit !found }' "$FRAME_LOG"
}

# SPACE pressed through stamp_key (STAMP_KEY), which prints when the X server was sent
# it (ns, wall clock); once, as fire_with_space presses it.
fire_timed() {
    [ -n "${STAMP_KEY:-}" ] || fail "STAMP_KEY is not set to the stamp_key tool"
    local pressed
    pressed=$("$STAMP_KEY" space 0.3) && [[ $pressed =~ ^[0-9]+$ ]] || fail "could not press SPACE: '$pressed'"
    shot_left_after "$pressed"
    echo "$pressed"
}

# How a shot ends, as the game's own flight has it (fly_shot, FLY_SHOT): hit, wall or
# ground. A tool that cannot tell fails the test.
shot_outcome() {  # from x z, target x z, power elevation turn, wall height
    [ -n "${FLY_SHOT:-}" ] || fail "FLY_SHOT is not set to the fly_shot tool"
    local outcome
    outcome=$("$FLY_SHOT" "$@") && [[ $outcome =~ ^(hit|wall|ground)$ ]] ||
        fail "fly_shot could not fly $*: '$outcome'"
    echo "$outcome"
}

# The result screen: dark grey; the names at half the height less 50, centred 200 from
# each side; the scores and the dash 100 lower; the winner line 100 lower again.
GREY="40 40 40"
result_screen_shown() {
    grab
    [ "$(rgb 5 5)" = "$GREY" ] && [ "$(rgb $((GAME_W - 5)) $((GAME_H - 5)))" = "$GREY" ]
}
names_y() { echo $((GAME_H / 2 - 50)); }
scores_y() { echo $((GAME_H / 2 + 50)); }
winner_y() { echo $((GAME_H / 2 + 150)); }
column_x() { echo $((200 + ($1 - 1) * (GAME_W - 400))); }   # player 1 or 2

# The tight box of the white ink in an area of the last grab (1 x 1 when there is none):
# the grey screen and the black cell that the default text mode paints behind a text are
# both trimmed away.
ink_of() {  # x y w h file
    convert "$FRAME" -crop "$3x$4+$1+$2" +repage -bordercolor "rgb(40,40,40)" -border 1 -trim +repage \
        -bordercolor black -border 1 -trim +repage "$5"
}
has_ink() { [ "$(convert "$1" -format '%[fx:maxima.r]' info:)" = 1 ]; }

# The glyph of a player's number, cut from the end of "Player N": the last run of
# columns with ink.
name_digit() {  # player, file
    ink_of $(($(column_x "$1") - 100)) "$(names_y)" 200 60 "$SCRATCH/name.png"
    local width span
    width=$(identify -format %w "$SCRATCH/name.png")
    span=$(convert "$SCRATCH/name.png" -threshold 50% -scale "${width}x1!" -depth 8 txt:- |
        awk -F'[,:]' 'NR > 1 { ink[$1] = ($0 !~ /#000000/) } END {
            e = NR - 2; while (!ink[e]) e--; s = e; while (s > 0 && ink[s - 1]) s--; print s, e - s + 1 }')
    local start length
    read -r start length <<<"$span"
    convert "$SCRATCH/name.png" -crop "${length}x1000+${start}+0" +repage \
        -bordercolor black -border 1 -trim +repage "$2"
}

# Each score is 0 or 1: a 1 is the very glyph that ends "Player 1"; a 0 is not, and is a
# ring, with no ink (only its black cell) at the middle of its box.
expect_result_scores() {  # player 1's, player 2's: 0, 1 or 2
    name_digit 1 "$SCRATCH/one.png"
    local player score
    for player in 1 2; do
        score=$([ "$player" = 1 ] && echo "$1" || echo "$2")
        ink_of $(($(column_x $player) - 60)) "$(scores_y)" 120 60 "$SCRATCH/score.png"
        has_ink "$SCRATCH/score.png" || fail "no score under player $player"
        if [ "$score" = 1 ]; then
            same_picture "$SCRATCH/score.png" "$SCRATCH/one.png" || fail "player $player's score is not 1"
            continue
        fi
        # A 2 is the digit of "Player 2", as the 1 is that of "Player 1".
        if [ "$score" = 2 ]; then
            name_digit 2 "$SCRATCH/two.png"
            same_picture "$SCRATCH/score.png" "$SCRATCH/two.png" || fail "player $player's score is not 2"
            continue
        fi
        ! same_picture "$SCRATCH/score.png" "$SCRATCH/one.png" || fail "player $player's score is 1, not 0"
        local w h
        read -r w h <<<"$(identify -format '%w %h' "$SCRATCH/score.png")"
        [ "$(convert "$SCRATCH/score.png" -format "%[fx:round(255*p{$((w / 2)),$((h / 2))}.r)]" info:)" = 0 ] ||
            fail "player $player's score is not 0"
    done
    ink_of $((GAME_W / 2 - 40)) "$(scores_y)" 80 60 "$SCRATCH/dash.png"
    has_ink "$SCRATCH/dash.png" || fail "no dash between the scores"
}

# The winner line holds the glyph that ends "Player N" of the winner, not the other's.
expect_winner_line() {  # player
    ink_of 0 "$(winner_y)" "$GAME_W" 60 "$SCRATCH/winner.png"
    has_ink "$SCRATCH/winner.png" || fail "no winner line"
    name_digit "$1" "$SCRATCH/digit.png"
    name_digit $((3 - $1)) "$SCRATCH/other.png"
    contains "$SCRATCH/winner.png" "$SCRATCH/digit.png" || fail "the winner line does not name player $1"
    ! contains "$SCRATCH/winner.png" "$SCRATCH/other.png" || fail "the winner line names player $((3 - $1))"
}
expect_no_winner_line() {
    cut_out 0 "$(winner_y)" "$GAME_W" $((GAME_H - $(winner_y))) "$SCRATCH/below.png"
    [ "$(identify -format %k "$SCRATCH/below.png")" = 1 ] || fail "something is written where a winner line would be"
}
# contains PICTURE PART : the part appears in the picture pixel for pixel. compare exits
# 0 when it finds it, 1 when the best place differs, and 2 both when the part is nowhere
# near ("images too dissimilar") and on an error; any other exit, or an error, fails the
# test, so that no error passes for "does not contain".
contains() {
    local result rc
    result=$(compare -metric AE -subimage-search "$1" "$2" null: 2>&1)
    rc=$?
    case $rc in
    0) [ "${result%% *}" = 0 ] || fail "compare found $2 in $1 but says '$result'" ;;
    1) return 1 ;;
    2) [[ $result == *"images too dissimilar"* ]] && return 1
       fail "compare could not search $1 for $2: $result" ;;
    *) fail "compare could not search $1 for $2 (exit $rc): $result" ;;
    esac
}

# Exit from the menu: the goodbye text, exit code 0 and the settings written back whole,
# player 2 played by the choice given (default 0, a person).
exit_from_menu() {
    click_exit
    expect_left_as_exit "$@"
}
click_exit() {
    menu_point $EXIT_ITEM
    local tries
    for tries in 1 2 3 4 5; do
        click
        window_gone && break
    done
}

# The game has left, or is leaving, as Exit leaves; the argument as exit_from_menu's.
expect_left_as_exit() {
    wait_for_exit
    [ "$GAME_RC" = 0 ] || fail "exit code $GAME_RC"
    stdout_is "$GOODBYE" || fail "no goodbye text on standard output: $(cat "$SCRATCH/stdout")"
    config_is $'[FULLSCREEEN] 0\n[SCREENWIDTH] 800\n[SCREENHEIGHT] 600\n[SOUND_ON] 1\n[USE_TEXTURING] 1\n[USE_MIPMAPPED_TEXTURES] 0\n'"[PLAYER2_COMPUTER] ${1:-0}"$'\n' ||
        fail "config.txt not written back: $(cat "$SCRATCH/config.txt")"
    note "Exit: goodbye text, exit code 0, config.txt canonical"
}

# The number one of the aiming panel's fields shows (power, elevation or turn) in the last
# grab, read in the panel's own font; "none" when the field holds no number. read_panel
# (READ_PANEL) exits 0 with the number, 1 with "none", and 2 when it cannot read the
# font or the picture: that, like a picture that cannot be cut out, fails the test.
field_number() {  # power|elevation|turn
    local top number rc
    case $1 in
    power) top=38 ;;
    elevation) top=73 ;;
    turn) top=108 ;;
    *) fail "the panel has no field '$1'" ;;
    esac
    [ -n "${READ_PANEL:-}" ] || fail "READ_PANEL is not set to the read_panel tool"
    convert "$FRAME" -crop 50x28+78+$((PANEL_TOP + top)) +repage -type TrueColor "BMP3:$SCRATCH/field.bmp" ||
        fail "cannot cut the $1 field out of $FRAME"
    number=$("$READ_PANEL" "$GAME_DATA_DIR/fonts.dat" "$SCRATCH/field.bmp")
    rc=$?
    case $rc/$number in
    0/*[0-9]* | 1/none) echo "$number" ;;
    *) fail "read_panel could not read the $1 field (exit $rc, '$number')" ;;
    esac
}
panel_number() { grab && field_number "$1"; }
# All three from one grab: "power elevation turn".
panel_numbers() {
    grab
    echo "$(field_number power) $(field_number elevation) $(field_number turn)"
}

# The controls card in the middle of an 800 x 600 window: its warm white rim at its
# top-left corner and the waiting screens' deep blue inside it.
CARD_X=150 CARD_Y=90
card_shown() {
    grab
    [ "$(rgb $CARD_X $CARD_Y)" = "255 248 228" ] && [ "$(rgb $((CARD_X + 10)) $((CARD_Y + 210)))" = "20 30 60" ]
}
card_hidden() { ! card_shown; }

# Holds a key until the panel's field has moved off what it showed, then lets it go. On a
# loaded machine one frame can outlast a short press, and the steps after it read the key
# already let go; a player holds on until the number moves, and so does this.
hold_until_moved() {  # key field
    local key=$1 field=$2 before
    before=$(panel_number "$field")
    xdotool keydown "$key"
    wait_until "$key to move $field off $before" eval '[ "$(panel_number "$field")" != "$before" ]'
    xdotool keyup "$key"
}
# Holds a key until a condition holds, then lets it go.
hold_until() {  # key what command...
    local key=$1
    shift
    xdotool keydown "$key"
    wait_until "$@"
    xdotool keyup "$key"
}
