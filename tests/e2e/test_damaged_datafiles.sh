# Damaged datafiles of every kind: each of the four files empty, cut short at every place
# that matters, and with an object of another type at each index the game uses. Every
# case ends with the message that names the file, exit code 1, no crash and config.txt
# left as the player wrote it. A control case shows that the repacking itself makes
# files the game loads: an object of another type where the game uses none is accepted.
source "$SOURCE_DIR/tests/e2e/lib.sh"

e2e_scratch
CONFIG=("[FULLSCREEEN] 0 [SCREENWIDTH] 800" "[SCREENHEIGHT]   600" "[SOUND_ON] 0" "kept as written")
DAMAGED=$SCRATCH/damaged
PARTS=$SCRATCH/parts
mkdir "$DAMAGED" "$PARTS"

# One object of each type, taken from the build's own datafiles, to put where another
# type belongs.
(cd "$PARTS" &&
    dat -x "$GAME_DATA_DIR/images.dat" BLANK -o picture.bmp &&
    dat -x "$GAME_DATA_DIR/fonts.dat" MENU_SMALL -o font.fnt &&
    dat -x "$GAME_DATA_DIR/sounds.dat" HOVER -o sound.wav) >/dev/null || fail "cannot extract objects"
declare -A PART_FILE=([BMP]=picture.bmp [FONT]=font.fnt [SAMP]=sound.wav)
declare -A PART_OBJECT=([BMP]=PICTURE_BMP [FONT]=FONT_FNT [SAMP]=SOUND_WAV)

# The objects of a datafile as "TYPE NAME" lines, in index order.
objects() { dat -l "$1" | sed -n 's/^- \([A-Z]*\) *- \([A-Z0-9_]*\) .*/\1 \2/p'; }

# with_other_type FILE INDEX TYPE OUT : FILE.dat with its object INDEX replaced by one of
# TYPE under the same name, so that every other object keeps its index.
with_other_type() {
    local out=$4 name
    name=$(objects "$GAME_DATA_DIR/$1.dat" | sed -n "$(($2 + 1))s/^[A-Z]* //p")
    [ -n "$name" ] || fail "$1.dat has no object $2"
    cp "$GAME_DATA_DIR/$1.dat" "$out"
    (cd "$PARTS" &&
        dat -s1 -d "$out" "$name" &&
        dat -s1 -a -t "$3" -bpp 32 "$out" "${PART_FILE[$3]}" &&
        dat -s1 "$out" "${PART_OBJECT[$3]}" NAME="$name") >/dev/null || fail "cannot repack $1.dat"
    # The file must be the game's own but for that one object, or the case proves nothing.
    local expected
    expected=$(objects "$GAME_DATA_DIR/$1.dat" | sed "$(($2 + 1))s/^[A-Z]*/$3/")
    [ "$(objects "$out")" = "$expected" ] || fail "$1.dat repacked wrongly: $(objects "$out")"
}

# A big-endian 32-bit number of a file at a byte offset; fails the test when the file
# has no four bytes there.
be32() {
    local number
    number=$(od -An -tu1 -j "$2" -N4 "$1" | awk 'NF == 4 { print ((($1 * 256 + $2) * 256) + $3) * 256 + $4 }')
    [ -n "$number" ] || fail "$1 has no 32-bit number at byte $2"
    echo "$number"
}

# Where a cut matters in FILE, into the array CUTS: after the file's magic alone, at the
# end of the header and of every object but the last (a file that stops cleanly between
# objects), in the middle of the last object, and one byte before the end. The walk over
# the objects must land exactly on the end of the file, or the test fails: cases dropped
# by a wrong walk would go unseen.
cut_points() {
    local file=$1 size count offset=12 i type chunk last_start=12
    size=$(stat -L -c %s "$file") || fail "cannot read the size of $file"
    count=$(be32 "$file" 8)
    CUTS=(4)
    for ((i = 0; i < count && offset < size; i++)); do
        CUTS+=("$offset")
        last_start=$offset
        type=$(be32 "$file" "$offset")
        while [ "$type" = 1886547824 ]; do   # "prop": a property before the object
            offset=$((offset + 12 + $(be32 "$file" $((offset + 8)))))
            type=$(be32 "$file" "$offset")
        done
        chunk=$(be32 "$file" $((offset + 4)))
        offset=$((offset + 12 + chunk))
    done
    [ "$i" = "$count" ] && [ "$offset" = "$size" ] ||
        fail "walked $file to byte $offset of $size after $i of its $count objects"
    CUTS+=($(((last_start + size) / 2)) $((size - 1)))
}

# expect_damaged WHAT FILE : runs the game with data/FILE.dat replaced by $DAMAGED/case.dat.
expect_damaged() {
    local what=$1 file=$2
    run_with "$file" "$DAMAGED/case.dat"
    wait_for_exit
    [ "$GAME_RC" = 1 ] || fail "$what: exit code $GAME_RC"
    stdout_is "The file '$file.dat' in your 'data' directory is damaged or of the wrong version."$'\n' ||
        fail "$what: message was '$(cat "$SCRATCH/stdout")'"
    config_unchanged || fail "$what: config.txt changed"
    no_sanitizer_report || fail "$what: $(cat "$SCRATCH/stderr")"
    note "$what"
}

# run_with FILE PATH : starts the game with data/FILE.dat taken from PATH, the other three
# the build's own.
run_with() {
    rm -rf "$SCRATCH/data"
    mkdir "$SCRATCH/data"
    local f
    for f in texture images fonts sounds; do
        ln -s "$GAME_DATA_DIR/$f.dat" "$SCRATCH/data/$f.dat"
    done
    rm "$SCRATCH/data/$1.dat"
    cp "$2" "$SCRATCH/data/$1.dat"
    write_config "${CONFIG[@]}"
    CONFIG_BEFORE=$(cat "$SCRATCH/config.txt")
    start_game PATH="$NO_XMESSAGE"
}

config_unchanged() { [ "$(cat "$SCRATCH/config.txt")" = "$CONFIG_BEFORE" ]; }
no_sanitizer_report() { ! grep -qE 'Sanitizer|runtime error' "$SCRATCH/stderr"; }

# Control: a font where images.dat holds the object the game never draws.
with_other_type images 0 FONT "$DAMAGED/case.dat"
run_with images "$DAMAGED/case.dat"
read_menu_size
wait_for_game_window
wait_until "the menu" menu_shown
menu_point $EXIT_ITEM
click
wait_for_exit
[ "$GAME_RC" = 0 ] || fail "control: exit code $GAME_RC"
stdout_is "$GOODBYE" || fail "control: no goodbye text: $(cat "$SCRATCH/stdout")"
note "control: images.dat with a font at the unused index 0 plays"

for file in texture images fonts sounds; do
    : >"$DAMAGED/case.dat"
    expect_damaged "$file.dat empty" "$file"

    cut_points "$GAME_DATA_DIR/$file.dat"
    for cut in "${CUTS[@]}"; do
        head -c "$cut" "$GAME_DATA_DIR/$file.dat" >"$DAMAGED/case.dat"
        expect_damaged "$file.dat cut after $cut bytes" "$file"
    done
done

# Each index the game uses, with an object of another type; the types vary so that a
# check of only some pairs of types would be found out.
OTHER_TYPES=("texture 0 FONT" "texture 1 SAMP"
    "images 1 FONT" "images 2 SAMP" "images 3 FONT" "images 4 SAMP"
    "fonts 0 BMP" "fonts 1 SAMP" "fonts 2 BMP" "fonts 3 SAMP"
    "sounds 0 BMP" "sounds 1 FONT" "sounds 2 BMP" "sounds 3 FONT" "sounds 4 BMP")
for case in "${OTHER_TYPES[@]}"; do
    read -r file index type <<<"$case"
    with_other_type "$file" "$index" "$type" "$DAMAGED/case.dat"
    expect_damaged "$file.dat: a $type at index $index" "$file"
done
