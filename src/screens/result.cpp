// The result screen shown between games: the two scores and, once a match is decided, its winner.
#include "misc.h"

#include "render.h"

#include <cstdio>

void draw_result_screen(Context &ctx, int player1_score, int player2_score, int winner)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    begin_2d();
    clear_bitmap(screen);
    rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, makecol(40, 40, 40));

    // Laid out for 800 x 600: each player's column 200 pixels in from its own side, the
    // dash and the winner in the middle, the rows about the screen's middle line.
    const FONT *large = font_of(ctx, FNT_RESULT_LARGE);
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
    write_layout_text(large, "Player 1", ANCHOR_LEFT, left_x, names_y, white, 0);
    write_layout_text(large, "Player 2", ANCHOR_RIGHT, right_x, names_y, white, 0);
    write_layout_text(large, "-", ANCHOR_CENTRE, middle_x, scores_y, white, 0);
    snprintf(text, sizeof text, "%d", player1_score);
    write_layout_text(large, text, ANCHOR_LEFT, left_x, scores_y, white, 0);
    snprintf(text, sizeof text, "%d", player2_score);
    write_layout_text(large, text, ANCHOR_RIGHT, right_x, scores_y, white, 0);
    if (winner > 0) {
        snprintf(text, sizeof text, "PLAYER %d WINS!", winner);
        write_layout_text(large, text, ANCHOR_CENTRE, middle_x, winner_y, white, 0);
    }
    end_2d();
    show_frame(ctx);
}

bool show_result(Context &ctx, int player1_score, int player2_score, int winner,
                 const LeaveTest &left)
{
    // Only a key or a button pressed while the screen is up ends it, not one from the game.
    begin_screen(ctx);
    draw_result_screen(ctx, player1_score, player2_score, winner);
    bool card_shown = ctx.card.shown;
    for (;;) {
        read_frame_input(ctx);
        if (ctx.input.any_press())
            return true;
        if (ctx.closing || left())
            return false;
        // The screen stays as drawn, but for the controls card coming or going.
        if (ctx.card.shown != card_shown) {
            card_shown = ctx.card.shown;
            draw_result_screen(ctx, player1_score, player2_score, winner);
        }
        rest(1);
    }
}

void write_result(Context &ctx, int player1_score, int player2_score, int winner)
{
    show_result(ctx, player1_score, player2_score, winner, [] { return false; });
}
