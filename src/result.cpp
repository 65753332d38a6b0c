// The result screen shown between games: the two scores and, once a match is decided, its winner.
#include "misc.h"

#include "render.h"

#include <cstdio>

void draw_result_screen(int player1_score, int player2_score, int winner)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    begin_2d();
    clear_bitmap(screen);
    rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, makecol(40, 40, 40));

    // Laid out for 800 x 600: each player's column 200 pixels in from its own side, the
    // dash and the winner in the middle, the rows about the screen's middle line.
    const FONT *font = static_cast<const FONT *>(fontdat[FNT_RESULT_LARGE].dat);
    const int white = makecol(255, 255, 255);
    const int left_x = 200;
    const int right_x = LAYOUT_W - 200;
    const int middle_x = LAYOUT_W / 2;
    const int names_y = LAYOUT_H / 2 - 50;
    const int scores_y = LAYOUT_H / 2 + 50;
    const int winner_y = LAYOUT_H / 2 + 150;
    // Background 0: Allegro's default text mode, which the game never changes, paints
    // each text's cell black. The texts are the game's own, never read as formats.
    char text[32];
    write_layout_text(font, "Player 1", ANCHOR_LEFT, left_x, names_y, white, 0);
    write_layout_text(font, "Player 2", ANCHOR_RIGHT, right_x, names_y, white, 0);
    write_layout_text(font, "-", ANCHOR_CENTRE, middle_x, scores_y, white, 0);
    snprintf(text, sizeof text, "%d", player1_score);
    write_layout_text(font, text, ANCHOR_LEFT, left_x, scores_y, white, 0);
    snprintf(text, sizeof text, "%d", player2_score);
    write_layout_text(font, text, ANCHOR_RIGHT, right_x, scores_y, white, 0);
    if (winner > 0) {
        snprintf(text, sizeof text, "PLAYER %d WINS!", winner);
        write_layout_text(font, text, ANCHOR_CENTRE, middle_x, winner_y, white, 0);
    }
    end_2d();
    show_frame();
}

bool wait_result_dismissed(const std::function<bool()> &left)
{
    // The screen stays as drawn; the key is left in the buffer.
    for (;;) {
        if (keypressed() || mouse_b)
            return true;
        if (close_requested || left())
            return false;
        rest(1);
    }
}

void write_result(int player1_score, int player2_score, int winner)
{
    // Only a key pressed while the screen is up ends it, not one left from the game.
    clear_keybuf();
    draw_result_screen(player1_score, player2_score, winner);
    wait_result_dismissed([] { return false; });
}
