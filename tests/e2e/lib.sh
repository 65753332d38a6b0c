# Shared helpers for the end-to-end tests: the real game in a scratch folder of its own,
# its window, real X input through xdotool, screenshots, the sound it played, its messages,
# its exit code and its config.txt. Source it from a test script run by tests/xrun.sh with
# GAME_BINARY, GAME_DATA_DIR, ARTIFACT_DIR, SOURCE_DIR and BUILD_DIR set.
set -u

E2E_TIMEOUT=${E2E_TIMEOUT:-30}   # seconds any one wait may take before the test fails
WHITE="255 255 255"

GAME_PID=
GAME_KEEPER=
GAME_WINDOW=
GAME_RC=

# A failure ends the test, also when it comes from a subshell, such as a helper whose
# answer is taken with $(...): the subshell tells the test's own shell, which exits with
# it as soon as the command that ran the subshell is over.
E2E_SHELL=$BASHPID
trap 'exit 1' USR1
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${SCRATCH:-}" ]; then
        for f in stdout stderr; do
            [ -s "$SCRATCH/$f" ] && { echo "--- game $f:" >&2; tail -n 20 "$SCRATCH/$f" >&2; }
        done
    fi
    [ "$BASHPID" = "$E2E_SHELL" ] || kill -USR1 "$E2E_SHELL" 2>/dev/null
    exit 1
}

note() { echo "ok: $*"; }

# Repeats a command until it succeeds; fails the test after E2E_TIMEOUT seconds.
wait_until() {
    local what=$1
    shift
    local end=$((SECONDS + E2E_TIMEOUT))
    until "$@"; do
        no_game_crashed "$what"
        [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what"
        sleep 0.05
    done
}

# wait_until_timed WHAT SINCE COMMAND... : wait_until, printing when the command first
# held, in seconds after SINCE (seconds since the epoch): "LAST_FALSE FIRST_TRUE", the start
# of the last check that still failed and the end of the first that held. A check that
# grabs the screen can take seconds on a loaded machine, much of it before and after the
# grab itself: for a check that grabs (match_lib.sh's grab keeps GRAB_FIRST_START and
# GRAB_LAST_END) the times are those of its grabs. The change came between the two.
wait_until_timed() {
    local what=$1 since=$2
    shift 2
    local end=$((SECONDS + E2E_TIMEOUT)) last_false=$since checked
    for (( ; ; )); do
        checked=$EPOCHREALTIME
        GRAB_FIRST_START= GRAB_LAST_END=
        "$@" && break
        no_game_crashed "$what"
        last_false=${GRAB_FIRST_START:-$checked}
        [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what"
        sleep 0.05
    done
    awk -v a="$last_false" -v b="${GRAB_LAST_END:-$EPOCHREALTIME}" -v s="$since" 'BEGIN { printf "%.2f %.2f\n", a - s, b - s }'
}

# A scratch folder to run the game in: a link to the build's data folder, and a HOME whose
# .asoundrc sends everything the game plays into $SOUND_FILE (unsigned 16-bit samples).
e2e_scratch() {
    SCRATCH=$(mktemp -d)
    ln -s "$GAME_DATA_DIR" "$SCRATCH/data"
    mkdir "$SCRATCH/home"
    SOUND_FILE=$SCRATCH/sound.raw
    cat >"$SCRATCH/home/.asoundrc" <<EOF
pcm.!default { type file; slave.pcm "null"; file "$SOUND_FILE"; format "raw" }
EOF
    mkdir -p "$ARTIFACT_DIR"
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    # KILL: Allegro's own handler for TERM can hang while it shuts the display down.
    if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        kill -KILL "$GAME_PID" 2>/dev/null
    fi
    # The keeper writes into the scratch folder as the game ends: it goes before the folder.
    [ -n "${GAME_KEEPER:-}" ] && wait "$GAME_KEEPER" 2>/dev/null
    GAME_PID=
    GAME_KEEPER=
    rm -rf "$SCRATCH"
}

# write_config LINE... : config.txt with these lines.
write_config() {
    printf '%s\n' "$@" >"$SCRATCH/config.txt"
}

# The game's messages go to xmessage boxes; with NO_XMESSAGE the game runs with a PATH
# where xmessage cannot be found, so Allegro writes them to standard output instead.
NO_XMESSAGE=/nonexistent

# start_game [env option...] [VAR=value...] : starts the game in the scratch folder in the
# background (options such as -u DISPLAY first, as env wants them), with the command-line
# options in GAME_OPTIONS, if any. A keeper shell of the test's own waits for the game and
# writes its exit code to $SCRATCH/exit_code, so that every check, also one run in $(...),
# can tell that the game has ended and how; GAME_PID is the game's own pid.
start_game() {
    GAME_STARTED=$(date +%s.%N)
    rm -f "$SCRATCH/exit_code" "$SCRATCH/game_pid"
    # GAME_NICE, when set, runs the game at that lower priority: a test that must catch
    # short moments on screen keeps its screen grabs ahead of the game's own drawing.
    # GAME_NETNS, when set, runs it in that network namespace. The game chooses how
    # software rendering runs, as on a player's machine: on its own thread.
    (
        cd "$SCRATCH" || exit
        # shellcheck disable=SC2086 # GAME_OPTIONS is a list of words
        ${GAME_NETNS:+ip netns exec "$GAME_NETNS"} ${GAME_NICE:+nice -n "$GAME_NICE"} env -u LP_NUM_THREADS "$@" HOME="$SCRATCH/home" "$GAME_BINARY" ${GAME_OPTIONS:-} \
            >"$SCRATCH/stdout" 2>"$SCRATCH/stderr" &
        echo $! >"$SCRATCH/game_pid.new" && mv "$SCRATCH/game_pid.new" "$SCRATCH/game_pid"
        # The test says how the game ended, in its own words.
        wait $! 2>/dev/null
        rc=$?
        echo $rc >"$SCRATCH/exit_code.new" && mv "$SCRATCH/exit_code.new" "$SCRATCH/exit_code"
        exit $rc
    ) &
    GAME_KEEPER=$!
    GAME_PID=
    wait_until "the game to start" test -s "$SCRATCH/game_pid"
    GAME_PID=$(<"$SCRATCH/game_pid")
}

# Seconds since start_game, to a hundredth.
seconds_since_start() { awk -v now="$(date +%s.%N)" -v then="$GAME_STARTED" 'BEGIN { printf "%.2f", now - then }'; }

game_running() { [ -n "$GAME_PID" ] && [ ! -e "$SCRATCH/exit_code" ] && kill -0 "$GAME_PID" 2>/dev/null; }

# Waits for the game to end; its exit code lands in GAME_RC.
wait_for_exit() {
    wait_until "the game to exit" test -e "$SCRATCH/exit_code"
    GAME_RC=$(<"$SCRATCH/exit_code")
    wait "$GAME_KEEPER" 2>/dev/null
    GAME_PID=
    GAME_KEEPER=
}

# How a game ended, from its exit code: by a signal (the shell's 128 + its number) or not.
ended_how() {  # exit code
    if [ "$1" -gt 128 ]; then
        echo "died of SIG$(kill -l "$1") (exit code $1)"
    else
        echo "ended with exit code $1"
    fi
}

# game_has_ended NAME FOLDER [WHAT] : fails the test for a game that ended under it (while
# it waited for WHAT), saying how and showing the end of what it wrote to standard error.
# The keeper writes the exit code a moment after the game has gone.
game_has_ended() {
    local name=$1 folder=$2 waiting=${3:+ while the test waited for $3} end=$((SECONDS + 5))
    until [ -e "$folder/exit_code" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.05; done
    local how="is gone, its exit code unknown"
    [ -e "$folder/exit_code" ] && how=$(ended_how "$(<"$folder/exit_code")")
    # fail shows the standard error of the game the test looks at; another's is shown here.
    if [ "$folder" != "${SCRATCH:-}" ]; then
        echo "--- $name's standard error:" >&2
        tail -n 20 "$folder/stderr" >&2
    fi
    fail "$name $how$waiting"
}

# Fails the test at once if a game it still runs has died of a signal: no test kills a
# game it goes on counting on, so a signal there is a crash. A game that ended by itself
# is seen by the next look at its window (grab), or by the test that waits for its exit.
game_crashed() {  # pid folder
    [ -n "$1" ] && [ -n "$2" ] && [ -e "$2/exit_code" ] && [ "$(<"$2/exit_code")" -gt 128 ]
}
no_game_crashed() {  # [what the test waits for]
    if game_crashed "${GAME_PID:-}" "${SCRATCH:-}"; then game_has_ended "the game" "$SCRATCH" "${1:-}"; fi
}

# Seconds spent as a sleep would spend them, failing at once should a game crash meanwhile.
watch_games_for() {  # seconds
    local end
    end=$(awk -v now="$EPOCHREALTIME" -v s="$1" 'BEGIN { printf "%.3f", now + s }')
    while awk -v now="$EPOCHREALTIME" -v end="$end" 'BEGIN { exit !(now < end) }'; do
        no_game_crashed
        sleep 0.2
    done
}

# The id of the first visible window whose name is exactly $1, or nothing.
visible_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }

# Waits for the game's window; sets GAME_WINDOW, GAME_X, GAME_Y, GAME_W, GAME_H.
wait_for_game_window() {
    wait_until "the window 'Rovodoruvo'" eval '[ -n "$(visible_window Rovodoruvo)" ]'
    GAME_WINDOW=$(visible_window Rovodoruvo)
    wait_until "the window manager, if one runs, to place the window" window_placed
    read -r GAME_X GAME_Y GAME_W GAME_H <<<"$(window_geometry "$GAME_WINDOW")"
}

# "X Y WIDTH HEIGHT" of a window's inside, X and Y on the screen. xwininfo, because
# xdotool counts a window manager's title bar twice in the position.
window_geometry() {
    xwininfo -id "$1" | awk -F: '
        /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
        /Width/ { w = $2 } /Height/ { h = $2 }
        END { printf "%d %d %d %d\n", x, y, w, h }'
}

# A window manager moves a new window into its frame: the window is where it stays once
# the frame is there (openbox and its kind set _NET_FRAME_EXTENTS then). Without one, at once.
window_placed() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || return 0
    xprop -id "$GAME_WINDOW" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '
}

window_gone() { [ -z "$(visible_window Rovodoruvo)" ]; }

# pixel X Y : "r g b" of the screen's pixel at window position (X, Y).
pixel() {
    import -window root -crop "1x1+$((GAME_X + $1))+$((GAME_Y + $2))" -depth 8 txt:- |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }

# screenshot NAME [WINDOW] : the whole screen, or one window, into the artifacts folder.
screenshot() {
    import -window "${2:-root}" "$ARTIFACT_DIR/$1.png"
    note "screenshot $ARTIFACT_DIR/$1.png"
}

# point_at X Y : moves the real pointer to window position (X, Y).
point_at() { xdotool mousemove --window "$GAME_WINDOW" "$1" "$2"; }

# A left click held as long as a person holds it: the game looks at the button once a
# frame, and a press and release sent back to back can fall between two frames.
click() {
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
}

# click_until WHAT COMMAND... : presses the left button and holds it until COMMAND
# succeeds, as a player holds it until the game reacts: sure to be seen however long a
# frame takes.
click_until() {
    local what=$1
    shift
    xdotool mousedown 1
    wait_until "$what" "$@"
    xdotool mouseup 1
}

# The menu picture's size, from the datafile itself; sets MENU_W and MENU_H.
read_menu_size() {
    local size
    size=$(dat -l "$GAME_DATA_DIR/images.dat" | sed -n 's/.* MENU .*(\([0-9]*\)x\([0-9]*\),.*/\1 \2/p')
    [ -n "$size" ] || fail "no MENU object listed in images.dat"
    read -r MENU_W MENU_H <<<"$size"
}

# The 2D screens' scale: screen pixels per pixel of their 800 x 600 layout. A test of a
# larger screen sets it (layout_scale).
SCALE=1
layout_scale() {
    local s=$(($1 / 800))
    [ $(($2 / 600)) -lt $s ] && s=$(($2 / 600))
    echo $((s < 1 ? 1 : s))
}

# pointer_shown X Y : the game's pointer is drawn at window position (X, Y): on the row
# through its middle, black ring, five white pixels of the dot, black ring, each pixel
# SCALE wide.
pointer_shown() {
    local row expected="" i
    row=$(import -window root -crop "$((7 * SCALE))x1+$((GAME_X + $1 - 3 * SCALE))+$((GAME_Y + $2))" -depth 8 txt:- |
        sed -n 's/^[0-9]*,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | tr '\n' ,)
    for i in $(seq $((7 * SCALE))); do
        if [ "$i" -le "$SCALE" ] || [ "$i" -gt $((6 * SCALE)) ]; then expected+="0 0 0,"; else expected+="$WHITE,"; fi
    done
    [ "$row" = "$expected" ]
}

# Moves the pointer to window position (X, Y) until the game draws it there. Allegro
# takes the first motion it sees for a step from the middle of the window and then puts
# the X pointer where it thinks it is, so the move is made again until the two agree.
move_pointer_until_shown() {
    point_at "$1" "$2"
    pointer_shown "$1" "$2"
}

# Window position of the menu picture's pixel (X, Y), or of its top-left corner: the
# menu centres the picture in its 800 x 600 layout with truncated halves, and centres
# the layout, SCALE times as large, in the window.
menu_x() { echo $(((GAME_W - 800 * SCALE) / 2 + (400 - MENU_W / 2 + ${1:-0}) * SCALE)); }
menu_y() { echo $(((GAME_H - 600 * SCALE) / 2 + (300 - MENU_H / 2 + ${1:-0}) * SCALE)); }

# menu_point X Y : moves the pointer to position (X, Y) of the menu picture and waits
# until the menu shows it there.
menu_point() {
    wait_until "the pointer at $1, $2 of the menu picture" move_pointer_until_shown "$(menu_x "$1")" "$(menu_y "$2")"
}

menu_pixel_is() {
    pixel_is "$(menu_x "$1")" "$(menu_y "$2")" "$3"
}

# The menu has been drawn once the corners of the window show its background and the
# middle shows the picture: none of them the black of a window not drawn yet.
menu_shown() {
    local corner
    corner=$(pixel 0 $((GAME_H / 2)))
    [ -n "$corner" ] && [ "$corner" != "0 0 0" ] && [ "$(pixel 0 $((GAME_H - 1)))" = "$corner" ]
}


# What the game has played so far: "BURSTS LOUD", the number of separate sounds (runs of
# samples away from silence, 0x8000, apart from each other by at least 4410 silent
# samples) and the number of samples away from silence in all of them.
# Fails, printing nothing, when the file is there but cannot be read.
sound_played() {
    [ -s "$SOUND_FILE" ] || { echo "0 0"; return; }
    local -
    set -o pipefail
    od -An -v -tx2 "$SOUND_FILE" | awk '
        {
            for (i = 1; i <= NF; i++) {
                if ($i == "8000") { quiet++; continue }
                if (quiet >= 4410 || !loud) bursts++
                quiet = 0
                loud++
            }
        }
        END { print bursts + 0, loud + 0 }'
}

sound_bursts() { sound_played | cut -d' ' -f1; }

# Waits until the sounds under way have been played out (what has been played stops
# changing for a third of a second); echoes "BURSTS LOUD" then. Only two readings of a
# sound file that holds samples count: a file missing, empty or unreadable never shows
# the sound stopped, and the wait fails the test once E2E_TIMEOUT has passed.
sound_played_out() {
    local before= now end=$((SECONDS + E2E_TIMEOUT))
    for (( ; ; )); do
        [ -s "$SOUND_FILE" ] && now=$(sound_played) && [[ $now =~ ^[0-9]+\ [0-9]+$ ]] || now=
        [ -n "$now" ] && [ "$now" = "$before" ] && break
        [ "$SECONDS" -lt "$end" ] ||
            fail "timed out waiting for the sound to end: last read '${now:-no samples in $SOUND_FILE}', before it '${before:-none}'"
        before=$now
        sleep 0.33
    done
    echo "$now"
}

sound_bursts_are() { [ "$(sound_bursts)" = "$1" ]; }

# The pid of a running xmessage started by the game, or nothing.
xmessage_pid() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(cat "$p/comm" 2>/dev/null)" = xmessage ] || continue
        [ "$(awk '{print $4}' "$p/stat" 2>/dev/null)" = "$GAME_PID" ] && { echo "${p#/proc/}"; return; }
    done
}

# message_box_says TEXT : the game's message box was given exactly TEXT (xmessage takes the
# text as its last argument).
message_box_says() {
    local pid expected
    pid=$(xmessage_pid)
    [ -n "$pid" ] || return 1
    expected=$(mktemp)
    printf '%s\0' "$1" >"$expected"
    tail -c "$(stat -c %s "$expected")" "/proc/$pid/cmdline" | cmp -s - "$expected"
    local same=$?
    rm -f "$expected"
    return $same
}

dismiss_message_box() {
    wait_until "the message box" eval '[ -n "$(visible_window xmessage)" ]'
    xdotool key --window "$(visible_window xmessage)" Return
}

# stdout_is TEXT : what the game wrote to standard output is exactly TEXT.
stdout_is() {
    local expected
    expected=$(mktemp)
    printf '%s' "$1" >"$expected"
    cmp -s "$SCRATCH/stdout" "$expected"
    local same=$?
    rm -f "$expected"
    return $same
}

config_is() {
    local expected
    expected=$(mktemp)
    printf '%s' "$1" >"$expected"
    cmp -s "$SCRATCH/config.txt" "$expected"
    local same=$?
    rm -f "$expected"
    return $same
}

GOODBYE=$'Thank you for playing Rovodoruvo.\nPlease note that the C# programming language \ndoes not belong in a civilized world.\n\n'
DEFAULT_CONFIG=$'[FULLSCREEEN] 1\n[SCREENWIDTH] 800\n[SCREENHEIGHT] 600\n[SOUND_ON] 1\n[USE_TEXTURING] 1\n[USE_MIPMAPPED_TEXTURES] 0\n[PLAYER2_COMPUTER] 0\n'

# The menu items' hot areas in picture pixels: a point well inside each.
SINGLE_GAME="70 183"
BEST_OF_THREE="224 216"
BEST_OF_FIVE="315 171"
EXIT_ITEM="236 364"
