// The result screen shown between games: the two scores and, once a match is decided, its winner.
#include "misc.h"

#include "render.h"

namespace {

// A fixed text, centred on x with its top at y. Passed through "%s" so that nothing in
// it is ever taken for a format. Background 0: Allegro's default text mode, which
// the game never changes, paints each text's cell black.
void write_centred(const FONT *font, int x, int y, int colour, const char *text)
{
    textprintf_centre_ex(screen, font, x, y, colour, 0, "%s", text);
}

} // namespace

void draw_result_screen(int player1_score, int player2_score, int winner)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    begin_2d();
    clear_bitmap(screen);
    rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, makecol(40, 40, 40));

    const FONT *font = static_cast<const FONT *>(fontdat[FNT_RESULT_LARGE].dat);
    const int white = makecol(255, 255, 255);
    const int left_x = 200;
    const int right_x = SCREEN_W - 200;
    const int middle_x = SCREEN_W / 2;
    const int names_y = SCREEN_H / 2 - 50;
    const int scores_y = SCREEN_H / 2 + 50;
    const int winner_y = SCREEN_H / 2 + 150;

    write_centred(font, left_x, names_y, white, "Player 1");
    write_centred(font, right_x, names_y, white, "Player 2");
    write_centred(font, middle_x, scores_y, white, "-");
    textprintf_centre_ex(screen, font, left_x, scores_y, white, 0, "%d", player1_score);
    textprintf_centre_ex(screen, font, right_x, scores_y, white, 0, "%d", player2_score);
    if (winner > 0)
        textprintf_centre_ex(screen, font, middle_x, winner_y, white, 0, "PLAYER %d WINS!", winner);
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
