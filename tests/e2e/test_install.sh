# The game installed into a prefix and started through its desktop entry's launcher, as
# a player would: the launcher makes the player's folder under XDG_DATA_HOME (or
# ~/.local/share) with a link to the installed datafiles, the game keeps config.txt
# there, the link follows the game to a new place, the exit code comes through, a real
# folder where the link belongs is left alone, the installed files are never written,
# and the install manifest removes every installed file. Every folder has a space in
# its name; a second install goes to a prefix with the characters that the desktop
# entry, the shell and the manual page each treat specially.
source "$SOURCE_DIR/tests/e2e/lib.sh"

e2e_scratch
unset XDG_DATA_HOME

install_to() {  # install_to PREFIX : cmake --install, its manifest kept in $SCRATCH/manifest
    cmake --install "$BUILD_DIR" --prefix "$1" >"$SCRATCH/install.log" 2>&1 ||
        { cat "$SCRATCH/install.log" >&2; fail "cmake --install to $1 failed"; }
    cp "$BUILD_DIR/install_manifest.txt" "$SCRATCH/manifest"
}

# The program a desktop entry's main Exec key runs (not an action's), as a desktop reads
# it: the escapes of every value undone (\s, \n, \t, \r and \\; any other is an error), then the quoting,
# whose rules are those of the shell's double quotes, then the field codes: %% is a
# percent sign, and any other code names nothing here and is dropped.
desktop_exec_program() {
    local value
    value=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$1" |
        perl -pe 'my %e = (s => " ", n => "\n", t => "\t", r => "\r", "\\" => "\\");
                  s/\\(.)/exists $e{$1} ? $e{$1} : die "invalid escape \\$1\n"/ge') ||
        fail "the desktop entry's Exec holds an invalid escape"
    eval "set -- $value"
    perl -e '$_ = shift; s/%(.)/$1 eq "%" ? "%" : ""/ge; print' -- "$1"
}

# The entry, the launcher and the manual page of an install all name the paths that
# install really has.
check_install_paths() {  # check_install_paths PREFIX
    local desktop=$1/share/applications/rovodoruvo.desktop launcher=$1/games/rovodoruvo
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
    [ "$(desktop_exec_program "$desktop")" = "$launcher" ] ||
        fail "the desktop entry runs $(grep '^Exec=' "$desktop"), not $launcher"
    sh -n "$launcher" || fail "the launcher is not valid sh"
    local game data
    eval "$(grep -E '^(game|data)=' "$launcher")"
    [ "$game" = "$1/lib/rovodoruvo/rovodoruvo" ] && [ -x "$game" ] || fail "the launcher runs $game"
    [ "$data" = "$1/share/rovodoruvo/data" ] && [ -f "$data/images.dat" ] || fail "the launcher links data to $data"
    local man_text
    man_text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$1/share/man/man6/rovodoruvo.6.gz" 2>&1 | sed 's/.\x08//g')
    grep -qF -- "$launcher" <<<"$man_text" && grep -qF -- "$data/" <<<"$man_text" ||
        fail "the manual page does not name $launcher and $data/"
}

odd_prefix="$SCRATCH/odd \"quote\" \$HOME \`tick\` 100% it's"
install_to "$odd_prefix"
check_install_paths "$odd_prefix"
xargs -d '\n' rm -f -- <"$SCRATCH/manifest"
note "install to a prefix with \" \$ \` % ': entry, launcher and manual page name its paths"

prefix="$SCRATCH/pre fix"
installed_data=$prefix/share/rovodoruvo/data
install_to "$prefix"
check_install_paths "$prefix"
GAME_BINARY=$(desktop_exec_program "$prefix/share/applications/rovodoruvo.desktop")
# The menu's picture size comes from the installed images.dat.
GAME_DATA_DIR=$installed_data
read_menu_size

# Every installed path with its type, mode and link target, and every file's checksum.
installed_state() {
    (cd "$prefix" &&
        find . -printf '%y %m %p -> %l\n' | LC_ALL=C sort &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
installed_state >"$SCRATCH/installed.before"

file_holds() {  # file_holds FILE TEXT : FILE holds exactly TEXT
    cmp -s "$1" <(printf '%s' "$2")
}

data_link_ok() {  # data_link_ok PLAYER_FOLDER
    [ -L "$1/data" ] && [ "$(readlink "$1/data")" = "$installed_data" ] ||
        fail "$1/data is not a link to $installed_data: $(ls -l "$1/data" 2>&1)"
}

choose_exit() {
    wait_for_game_window
    wait_until "the menu" menu_shown
    menu_point $EXIT_ITEM
    wait_until "the exit outline" menu_pixel_is 186 364 "$WHITE"
    click
    dismiss_message_box
    wait_for_exit
    [ "$GAME_RC" = 0 ] || fail "the launcher ended with $GAME_RC after Exit"
}

# First start: no player folder yet, no config.txt, so the game asks for full screen
# (a window under Xvfb) and writes the defaults on the way out.
xdg="$SCRATCH/xdg data"
player="$xdg/rovodoruvo"
start_game XDG_DATA_HOME="$xdg"
choose_exit
file_holds "$player/config.txt" "$DEFAULT_CONFIG" || fail "config.txt after the first start: $(cat "$player/config.txt")"
data_link_ok "$player"
[ "$(ls -A "$player" | LC_ALL=C sort | tr '\n' ' ')" = "config.txt data " ] ||
    fail "the player's folder holds $(ls -A "$player")"
note "first start: $player made, config.txt in canonical form, data linked"

# After an upgrade to another prefix: XDG_DATA_HOME unset, so the player's folder is
# ~/.local/share/rovodoruvo; its link still points into the removed old install, and the
# player's own config.txt (all on one line, a window of 640 x 480) is what the game reads.
home_player="$SCRATCH/home/.local/share/rovodoruvo"
mkdir -p "$home_player"
ln -s "$SCRATCH/old prefix/share/rovodoruvo/data" "$home_player/data"
printf '%s' "[FULLSCREEEN] 0 [SCREENWIDTH] 640 [SCREENHEIGHT] 480 [SOUND_ON] 0 [USE_TEXTURING] 1 [USE_MIPMAPPED_TEXTURES] 0" \
    >"$home_player/config.txt"
start_game
wait_for_game_window
[ "$GAME_W x $GAME_H" = "640 x 480" ] || fail "window is $GAME_W x $GAME_H: the player's config.txt was not read"
choose_exit
file_holds "$home_player/config.txt" $'[FULLSCREEEN] 0\n[SCREENWIDTH] 640\n[SCREENHEIGHT] 480\n[SOUND_ON] 0\n[USE_TEXTURING] 1\n[USE_MIPMAPPED_TEXTURES] 0\n[PLAYER2_COMPUTER] 0\n' ||
    fail "config.txt after the upgrade: $(cat "$home_player/config.txt")"
data_link_ok "$home_player"
note "after an upgrade: ~/.local/share/rovodoruvo used, link pointed anew, settings kept"

# A start-up failure comes through the launcher as exit code 1, config.txt untouched.
printf '%s\n' "[FULLSCREEEN] 0" "[SCREENWIDTH] 0" >"$player/config.txt"
start_game XDG_DATA_HOME="$xdg"
dismiss_message_box
wait_for_exit
[ "$GAME_RC" = 1 ] || fail "a failed start-up ended the launcher with $GAME_RC"
file_holds "$player/config.txt" $'[FULLSCREEEN] 0\n[SCREENWIDTH] 0\n' || fail "config.txt changed by a failed start-up"
note "failed start-up: exit code 1 passed on"

# A real folder named data is the player's, not a stale link: the launcher stops
# without starting the game and leaves the folder as it was.
rm "$player/data"
mkdir "$player/data"
echo mine >"$player/data/notes"
rc=0
XDG_DATA_HOME=$xdg timeout 20 "$GAME_BINARY" >"$SCRATCH/refused.out" 2>&1 || rc=$?
[ "$rc" = 1 ] || fail "with a real data folder the launcher ended with $rc: $(cat "$SCRATCH/refused.out")"
grep -q "is not a link" "$SCRATCH/refused.out" || fail "no reason given: $(cat "$SCRATCH/refused.out")"
[ ! -L "$player/data" ] && [ "$(cat "$player/data/notes")" = mine ] || fail "the player's data folder was touched"
note "a real data folder: launcher refuses with exit code 1, folder untouched"

installed_state | diff "$SCRATCH/installed.before" - || fail "the installed files changed while playing"
note "installed files untouched"

xargs -d '\n' rm -f -- <"$SCRATCH/manifest"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "uninstalling by the manifest left: $left"
[ -f "$player/config.txt" ] && [ -f "$home_player/config.txt" ] || fail "uninstalling removed a player's settings"
note "uninstall by install_manifest.txt: no installed file left, settings kept"
