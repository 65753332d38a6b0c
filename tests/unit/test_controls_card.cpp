// The controls card's keys: F1 turns the card over, ESC hides it, and the ESC that hid
// it is the card's until it is let go, so that no phase takes it for abandoning.
#include <gtest/gtest.h>

#include "controls_card.h"

#include <vector>

TEST(ControlsCardKeys, F1TurnsTheCardOverAndTheEscThatHidesItIsNeverTheGames)
{
    // One look at the keys: presses since the last look and ESC held now; then whether
    // the card is up and whether a held ESC is the game's.
    struct Look {
        int f1, esc;
        bool esc_held;
        bool shown, esc_for_game;
    };
    struct Case {
        const char *what;
        std::vector<Look> looks;
    } cases[] = {
        {"nothing pressed", {{0, 0, false, false, true}}},
        {"ESC without the card is the game's", {{0, 1, true, false, true}, {0, 0, true, false, true}}},
        {"F1 shows, F1 hides", {{1, 0, false, true, false}, {0, 0, false, true, false}, {1, 0, false, false, true}}},
        {"two taps of F1 between looks", {{2, 0, false, false, true}}},
        {"ESC hides the card and keeps its press until let go",
         {{1, 0, false, true, false},
          {0, 1, true, false, false},
          {0, 0, true, false, false},
          {0, 0, false, false, true},
          {0, 1, true, false, true}}},
        {"a tap of ESC between looks hides the card", {{1, 0, false, true, false}, {0, 1, false, false, true}}},
        {"an ESC held on when the card comes up is not the game's", {{1, 0, true, true, false}}},
        {"F1 and ESC in one look: shown, then hidden", {{1, 1, true, false, false}, {0, 0, false, false, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CardKeys card;
        int n = 0;
        for (const Look &look : c.looks) {
            look_at_card_keys(card, look.f1, look.esc, look.esc_held);
            EXPECT_EQ(card.shown, look.shown) << "look " << n;
            EXPECT_EQ(esc_for_the_game(card), look.esc_for_game) << "look " << n;
            ++n;
        }
    }
}
