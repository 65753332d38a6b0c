# Every way start-up can fail ends the same: the game's message, exit code 1, no crash,
# and config.txt left exactly as the player wrote it.
source "$SOURCE_DIR/tests/e2e/lib.sh"

e2e_scratch
CONFIG=("[FULLSCREEEN] 0 [SCREENWIDTH] 800" "[SCREENHEIGHT]   600" "[SOUND_ON] 1" "left as it was")

# A data folder of links to the build's datafiles; a case then spoils one of them.
fresh_data() {
    rm -rf "$SCRATCH/data"
    mkdir "$SCRATCH/data"
    local f
    for f in texture images fonts sounds; do
        ln -s "$GAME_DATA_DIR/$f.dat" "$SCRATCH/data/$f.dat"
    done
}

# spoil FILE HOW : replaces data/FILE.dat by a spoilt copy.
spoil() {
    local target=$SCRATCH/data/$1.dat
    rm -f "$target"
    case $2 in
    missing) ;;
    half) head -c $(($(stat -L -c %s "$GAME_DATA_DIR/$1.dat") / 2)) "$GAME_DATA_DIR/$1.dat" >"$target" ;;
    header) head -c 100 "$GAME_DATA_DIR/$1.dat" >"$target" ;;
    # two fonts where two pictures belong: the right count, the wrong type
    fonts) cp "$GAME_DATA_DIR/fonts.dat" "$target" && dat -d "$target" RESULT_LARGE >/dev/null ;;
    # one object fewer than the game addresses
    short) cp "$GAME_DATA_DIR/$1.dat" "$target" && dat -d "$target" RESULT_LARGE >/dev/null ;;
    esac
}

# The messages as standard output shows them: Allegro ends a message without a line end
# with one.
missing() { echo "Couldn't find file '$1.dat'. Make sure it's in your 'data' directory."; }
damaged() { echo "The file '$1.dat' in your 'data' directory is damaged or of the wrong version."; }

# expect_failure WHAT EXPECTED_STDOUT [VAR=value...] : runs the game to its failure.
expect_failure() {
    local what=$1 expected=$2
    shift 2
    write_config "${CONFIG[@]}"
    local before
    before=$(cat "$SCRATCH/config.txt")
    start_game "$@" PATH="$NO_XMESSAGE"
    wait_for_exit
    [ "$GAME_RC" = 1 ] || fail "$what: exit code $GAME_RC"
    stdout_is "$expected" || fail "$what: message was '$(cat "$SCRATCH/stdout")'"
    [ "$(cat "$SCRATCH/config.txt")" = "$before" ] || fail "$what: config.txt changed"
    note "$what"
}

for f in texture images fonts sounds; do
    fresh_data
    spoil $f missing
    expect_failure "$f.dat missing" "$(missing $f)"$'\n'
done

fresh_data
spoil images half
expect_failure "images.dat cut in half" "$(damaged images)"$'\n'

fresh_data
spoil sounds header
expect_failure "sounds.dat cut after 100 bytes" "$(damaged sounds)"$'\n'

fresh_data
spoil texture fonts
expect_failure "fonts in texture.dat" "$(damaged texture)"$'\n'

fresh_data
spoil fonts short
expect_failure "fonts.dat one font short" "$(damaged fonts)"$'\n'

fresh_data
expect_failure "no X display" $'Error initialising Allegro.\n\n' -u DISPLAY

CONFIG=("[FULLSCREEEN] 0" "[SCREENWIDTH] 0" "[SCREENHEIGHT] 600")
expect_failure "a window 0 pixels wide" $'Error setting graphics mode.\n\nResolution not supported\n'
