# Full screen on a monitor larger than 800 x 600, on the X server's own size (1920 x 1080
# and 3840 x 2160 are run): the window covers the screen at its own resolution; the
# pointer is drawn where the desktop's pointer is from the first motion on; the menu is
# centred at the 2D scale and a click on a scaled item starts the match; the panel's
# number fields sit at their scaled places and move under a held scaled button; Exit
# leaves with code 0 and writes the windowed size back unchanged.
source "$SOURCE_DIR/tests/e2e/match_lib.sh"

read -r SCREEN_W SCREEN_H <<<"$(xdotool getdisplaygeometry)"
SCALE=$(layout_scale "$SCREEN_W" "$SCREEN_H")
TEST_NAME=full_screen_${SCREEN_W}x$SCREEN_H
# Pictures at 4K are large, and llvmpipe draws them slowly.
E2E_TIMEOUT=90

e2e_scratch
FRAME=$SCRATCH/frame.png
CONFIG=$'[FULLSCREEEN] 1\n[SCREENWIDTH] 1024\n[SCREENHEIGHT] 768\n[SOUND_ON] 0\n[USE_TEXTURING] 1\n[USE_MIPMAPPED_TEXTURES] 0\n[PLAYER2_COMPUTER] 0\n'
printf '%s' "$CONFIG" >"$SCRATCH/config.txt"
read_menu_size
PANEL_H=$(dat -l "$GAME_DATA_DIR/images.dat" | sed -n 's/.* PANEL1 .*([0-9]*x\([0-9]*\),.*/\1/p')
[ -n "$PANEL_H" ] || fail "no PANEL1 object listed in images.dat"
# The pointer starts well inside where the window will be, away from its middle.
xdotool mousemove 200 150
start_game PATH="$NO_XMESSAGE" FIXED_RAND=0,0,0,0,0,0 LD_PRELOAD="$FIXED_RAND_LIBRARY${LD_PRELOAD:+ $LD_PRELOAD}" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
wait_for_game_window
[ "$GAME_X $GAME_Y $GAME_W $GAME_H" = "0 0 $SCREEN_W $SCREEN_H" ] ||
    fail "the window is $GAME_W x $GAME_H at $GAME_X, $GAME_Y on a $SCREEN_W x $SCREEN_H screen"
PANEL_TOP=$((GAME_H - PANEL_H * SCALE))
note "the window covers the $SCREEN_W x $SCREEN_H screen; 2D scale $SCALE"

# One motion, as a player's hand makes it: the game's pointer is drawn where the desktop's
# pointer went, and the desktop's pointer stays there.
wait_until "the menu" menu_shown
xdotool mousemove 300 250
wait_until "the game's pointer where the desktop's went" pointer_shown 300 250
[ "$(xdotool getmouselocation | cut -d' ' -f1-2)" = "x:300 y:250" ] ||
    fail "the desktop's pointer jumped to $(xdotool getmouselocation)"
note "the first motion: the game's pointer is where the desktop's is"

# The menu picture centred at its scale: a hovered item's outline is a white line SCALE
# pixels wide on the item's box, the picture's own pixel on either side of it.
menu_point $SINGLE_GAME
outline_x=$(menu_x 10) outline_y=$(menu_y 183)
for dx in $(seq 0 $((SCALE - 1))); do
    pixel_is $((outline_x + dx)) "$outline_y" "$WHITE" || fail "no outline at $((outline_x + dx)), $outline_y"
done
! pixel_is $((outline_x - 1)) "$outline_y" "$WHITE" || fail "the outline starts left of its scaled place"
! pixel_is $((outline_x + SCALE)) "$outline_y" "$WHITE" || fail "the outline is wider than the scale"
save_frame menu
note "menu centred at scale $SCALE, the item under the pointer outlined"

choose "$SINGLE_GAME"
wait_until "player 1's panel at its scaled place" panel_of 1
note "a click on the scaled Single game started the match"

# Held on the scaled power minus, the power field changes.
power_before=$(power_field)
point_at "$(panel_x 135)" "$(panel_y 58)"
xdotool mousedown 1
wait_until "the power field to change under the held button" eval '[ "$(power_field)" != "$power_before" ]'
xdotool mouseup 1
save_frame panel
note "the power field at its scaled place moved under the scaled minus button"

press_key Escape
wait_until "the menu after ESC" menu_shown
click_exit
wait_for_exit
[ "$GAME_RC" = 0 ] || fail "exit code $GAME_RC"
stdout_is "$GOODBYE" || fail "no goodbye text: $(cat "$SCRATCH/stdout")"
config_is "$CONFIG" || fail "config.txt changed: $(cat "$SCRATCH/config.txt")"
note "Exit: code 0, config.txt with the windowed size unchanged"
