# The main menu in a window of 800 x 600: it shows, the item under the pointer gets its
# outline and the hover sound once per stay, and Exit ends the game with the goodbye box,
# exit code 0 and config.txt rewritten in canonical form.
source "$SOURCE_DIR/tests/e2e/lib.sh"

e2e_scratch
write_config "[FULLSCREEEN]   0" "[SCREENWIDTH] 800 [SCREENHEIGHT] 600" "[SOUND_ON] 1" \
    "[USE_TEXTURING] 1" "[USE_MIPMAPPED_TEXTURES] 0" "a seventh line that goes"
read_menu_size

start_game
wait_for_game_window
[ "$GAME_W x $GAME_H" = "800 x 600" ] || fail "window is $GAME_W x $GAME_H"
wait_until "the first menu frame" menu_shown
note "menu shown $(seconds_since_start) s after launch"

# The outlines' left edges, one pixel left of each hot area (best of five: on its first
# hot column).
single_outline() { menu_pixel_is 10 183 "$WHITE"; }
three_outline() { menu_pixel_is 133 214 "$WHITE"; }
exit_outline() { menu_pixel_is 186 364 "$WHITE"; }

menu_point 150 290   # on the picture but on no item
single_outline && fail "an outline is drawn with the pointer on no item"
[ "$(sound_bursts)" = 0 ] || fail "a sound played before the pointer reached an item"

menu_point $SINGLE_GAME
wait_until "the single game outline" single_outline
wait_until "the hover sound" sound_bursts_are 1
first=$(sound_played_out)
note "onto Single game: outlined, one hover sound ($first)"

# Staying on the items, and jumping straight from one item to the next, plays nothing
# more: not a second sound, nor the first one made longer.
menu_point 20 180
menu_point $BEST_OF_THREE
wait_until "the best of three outline" three_outline
single_outline && fail "the single game outline stayed after the pointer left it"
screenshot menu "$GAME_WINDOW"
sleep 1
[ "$(sound_played_out)" = "$first" ] || fail "sound played during one stay: $first, then $(sound_played)"
note "moving about the items: no more sound"

menu_point 150 290
wait_until "the outline to go" eval '! three_outline'
menu_point $EXIT_ITEM
wait_until "the exit outline" exit_outline
wait_until "the hover sound of the second stay" sound_bursts_are 2
note "off the items and back: a second hover sound ($(sound_played))"

before=$(cat "$SCRATCH/config.txt")
click_until "the game window to close" window_gone
wait_until "the goodbye box" eval '[ -n "$(visible_window xmessage)" ]'
screenshot goodbye
message_box_says "$GOODBYE" || fail "the goodbye box does not say the goodbye text"
[ "$(cat "$SCRATCH/config.txt")" = "$before" ] || fail "config.txt written before the goodbye box was dismissed"
dismiss_message_box
wait_for_exit
[ "$GAME_RC" = 0 ] || fail "exit code $GAME_RC"
config_is $'[FULLSCREEEN] 0\n[SCREENWIDTH] 800\n[SCREENHEIGHT] 600\n[SOUND_ON] 1\n[USE_TEXTURING] 1\n[USE_MIPMAPPED_TEXTURES] 0\n[PLAYER2_COMPUTER] 0\n' ||
    fail "config.txt not canonical: $(cat "$SCRATCH/config.txt")"
note "Exit: goodbye box, exit code 0, config.txt canonical"
