// The match flow driven through scripted phase results: turn order, games won, the
// result screens asked for, and ESC or the window's close button at every moment of a game.
#include <gtest/gtest.h>

#include "match.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

struct Screen {
    int player1_score, player2_score, winner;
    bool operator==(const Screen &o) const
    {
        return player1_score == o.player1_score && player2_score == o.player2_score &&
               winner == o.winner;
    }
};

std::ostream &operator<<(std::ostream &out, const Screen &s)
{
    return out << s.player1_score << " - " << s.player2_score << " winner " << s.winner;
}

// Plays the phases from a script of their results, in call order, and records every call.
struct ScriptedPhases {
    std::deque<int> results;
    std::vector<std::string> calls;
    std::vector<Screen> screens;
    bool left_by_closing = false;   // a phase left early was left by the close button
    bool closed = false;            // the window's close button has been pressed

    int next(const std::string &call)
    {
        calls.push_back(call);
        if (results.empty()) {
            ADD_FAILURE() << "phase called after the script ran out: " << call;
            return -1;
        }
        const int result = results.front();
        results.pop_front();
        if (result < 0 && left_by_closing)
            closed = true;
        return result;
    }

    MatchPhases phases()
    {
        return MatchPhases{
            [this] { calls.push_back("round"); },
            [this](float x, float y, float z) {
                if (x == -20.0f && y == 12.0f && z == 40.0f)
                    return next("fly1");
                if (x == 20.0f && y == 12.0f && z == -25.0f)
                    return next("fly2");
                return next("fly elsewhere");
            },
            [this] { return next("aim1"); },
            [this] { return next("aim2"); },
            [this](int player) { return next("fire" + std::to_string(player)); },
            [this](int s1, int s2, int winner) { screens.push_back(Screen{s1, s2, winner}); },
            [this] { return closed; },
        };
    }
};

// Scripts of whole games: every flight arrives and every aim ends with SPACE.
std::vector<int> exchange(int shot1, int shot2) { return {0, 0, shot1, 0, 0, shot2}; }
const std::vector<int> P1_WINS = {0, 0, 1};
const std::vector<int> P2_WINS = exchange(0, 1);

// An exchange ended by ESC in phase `phase` (0..5: flight 1, aim 1, fire 1, flight 2,
// aim 2, fire 2); every earlier phase of it completes and its shot, if any, misses.
std::vector<int> esc_in(int phase)
{
    std::vector<int> script(phase, 0);
    script.push_back(-1);
    return script;
}

std::vector<int> join(std::initializer_list<std::vector<int>> games)
{
    std::vector<int> all;
    for (const auto &g : games)
        all.insert(all.end(), g.begin(), g.end());
    return all;
}

// Every game opens with a new round and player 1's turn, and the six phases follow
// each other in their fixed order until the game ends.
void expect_turn_order(const std::vector<std::string> &calls)
{
    static const char *const order[] = {"fly1", "aim1", "fire1", "fly2", "aim2", "fire2"};
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "round");
    size_t phase = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == "round") {
            phase = 0;
            continue;
        }
        EXPECT_EQ(calls[i], order[phase % 6]) << "call " << i;
        ++phase;
    }
}

struct MatchCase {
    std::string name;
    menu_choice choice;
    std::vector<int> script;
    std::vector<Screen> screens;
    int player1_score, player2_score;   // the cannons' scores after the match
    bool quit;
    int games;
    bool closed = false;   // the phase left early was left by the window's close button
};

void PrintTo(const MatchCase &c, std::ostream *out) { *out << c.name; }

class MatchFlow : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchFlow, PlaysTheScriptedMatch)
{
    const MatchCase &c = GetParam();
    ScriptedPhases script;
    script.results.assign(c.script.begin(), c.script.end());
    int score1 = 5, score2 = 4;   // left over from an earlier match
    bool quit = false;            // as the main loop leaves it before every match
    script.left_by_closing = c.closed;

    play_match(c.choice, score1, score2, quit, script.phases());

    EXPECT_EQ(script.screens, c.screens);
    EXPECT_EQ(score1, c.player1_score);
    EXPECT_EQ(score2, c.player2_score);
    EXPECT_EQ(quit, c.quit);
    EXPECT_TRUE(script.results.empty()) << "the match ended before the script did";
    EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "round"), c.games);
    expect_turn_order(script.calls);
}

std::vector<MatchCase> finished_matches()
{
    return {
        {"SingleWonByPlayer1", CHOICE_SINGLE, P1_WINS, {{1, 0, 1}}, 0, 0, false, 1},
        {"SingleWonByPlayer2", CHOICE_SINGLE, P2_WINS, {{0, 1, 2}}, 0, 0, false, 1},
        {"SingleAfterMisses", CHOICE_SINGLE, join({exchange(0, 0), exchange(0, 0), P1_WINS}),
         {{1, 0, 1}}, 0, 0, false, 1},
        // A shot result other than 1 is not a hit: only 1 ends the game.
        {"SingleOnlyOneWins", CHOICE_SINGLE, join({exchange(2, 0), P2_WINS}), {{0, 1, 2}},
         0, 0, false, 1},
        {"BestOfThree2to0", CHOICE_BEST_OF_THREE, join({P1_WINS, P1_WINS}),
         {{1, 0, -1}, {2, 0, 1}}, 2, 0, false, 2},
        {"BestOfThree2to1", CHOICE_BEST_OF_THREE, join({P2_WINS, P1_WINS, P1_WINS}),
         {{0, 1, -1}, {1, 1, -1}, {2, 1, 1}}, 2, 1, false, 3},
        {"BestOfThreeWonByPlayer2", CHOICE_BEST_OF_THREE, join({P1_WINS, P2_WINS, P2_WINS}),
         {{1, 0, -1}, {1, 1, -1}, {1, 2, 2}}, 1, 2, false, 3},
        {"BestOfFive3to2After2to2", CHOICE_BEST_OF_FIVE,
         join({P1_WINS, P2_WINS, P1_WINS, P2_WINS, exchange(0, 0), P1_WINS}),
         {{1, 0, -1}, {1, 1, -1}, {2, 1, -1}, {2, 2, -1}, {3, 2, 1}}, 3, 2, false, 5},
        {"BestOfFive2to3", CHOICE_BEST_OF_FIVE,
         join({P2_WINS, P2_WINS, P1_WINS, P1_WINS, P2_WINS}),
         {{0, 1, -1}, {0, 2, -1}, {1, 2, -1}, {2, 2, -1}, {2, 3, 2}}, 2, 3, false, 5},
    };
}

INSTANTIATE_TEST_SUITE_P(Finished, MatchFlow, ::testing::ValuesIn(finished_matches()),
                         [](const auto &info) { return info.param.name; });

// ESC in each of the six phases: a single game goes back with no result screen; a
// best-of match at 1 : 0 shows the standings as they were, once, and is given up. The
// close button gives the match up the same way, without those standings.
std::vector<MatchCase> abandoned_matches()
{
    static const char *const phase_names[] = {"Flight1", "Aim1", "Fire1",
                                              "Flight2", "Aim2", "Fire2"};
    std::vector<MatchCase> cases;
    for (int phase = 0; phase < 6; ++phase) {
        const std::string in = std::string("EscIn") + phase_names[phase];
        cases.push_back({"Single" + in, CHOICE_SINGLE, esc_in(phase), {}, 0, 0, false, 1});
        cases.push_back({"BestOfThreeAt1to0" + in, CHOICE_BEST_OF_THREE,
                         join({P1_WINS, exchange(0, 0), esc_in(phase)}),
                         {{1, 0, -1}, {1, 0, -1}}, 1, 0, true, 2});
        cases.push_back({"BestOfFiveFirstGame" + in, CHOICE_BEST_OF_FIVE, esc_in(phase),
                         {{0, 0, -1}}, 0, 0, true, 1});
        // The close button leaves as ESC does, but the game is closing: no standings.
        const std::string closed_in = std::string("ClosedIn") + phase_names[phase];
        cases.push_back({"BestOfThreeAt1to0" + closed_in, CHOICE_BEST_OF_THREE,
                         join({P1_WINS, exchange(0, 0), esc_in(phase)}), {{1, 0, -1}}, 1, 0,
                         true, 2, true});
        cases.push_back({"BestOfFiveFirstGame" + closed_in, CHOICE_BEST_OF_FIVE, esc_in(phase),
                         {}, 0, 0, true, 1, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Abandoned, MatchFlow, ::testing::ValuesIn(abandoned_matches()),
                         [](const auto &info) { return info.param.name; });

TEST(MatchFlow, NewMatchAfterAbandonedOneStartsAtZeroWithANewRound)
{
    int score1 = 0, score2 = 0;
    bool quit = false;

    ScriptedPhases first;
    const std::vector<int> abandoned = join({P1_WINS, esc_in(2)});
    first.results.assign(abandoned.begin(), abandoned.end());
    play_match(CHOICE_BEST_OF_FIVE, score1, score2, quit, first.phases());
    ASSERT_EQ(first.screens, (std::vector<Screen>{{1, 0, -1}, {1, 0, -1}}));
    ASSERT_TRUE(quit);

    quit = false;   // the main loop's reset before the next match
    ScriptedPhases second;
    second.results.assign(P2_WINS.begin(), P2_WINS.end());
    second.results.insert(second.results.end(), P2_WINS.begin(), P2_WINS.end());
    play_match(CHOICE_BEST_OF_THREE, score1, score2, quit, second.phases());

    EXPECT_EQ(second.screens, (std::vector<Screen>{{0, 1, -1}, {0, 2, 2}}));
    EXPECT_EQ(score1, 0);
    EXPECT_EQ(score2, 2);
    EXPECT_FALSE(quit);
    ASSERT_FALSE(second.calls.empty());
    EXPECT_EQ(second.calls.front(), "round");
    expect_turn_order(second.calls);
}

TEST(MatchFlow, CloseButtonOnTheStandingsEndsTheMatch)
{
    ScriptedPhases script;
    script.results.assign(P1_WINS.begin(), P1_WINS.end());
    MatchPhases phases = script.phases();
    const auto show = phases.write_result;
    phases.write_result = [&show, &script](int s1, int s2, int winner) {
        show(s1, s2, winner);
        script.closed = true;
    };
    int score1 = 0, score2 = 0;
    bool quit = false;
    play_match(CHOICE_BEST_OF_THREE, score1, score2, quit, phases);

    EXPECT_EQ(script.screens, (std::vector<Screen>{{1, 0, -1}}));
    EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "round"), 1) << "a next game began";
}

// A match played where nothing can close the window (the close test left empty) counts
// its games and shows its standings, after an abandoned game too.
TEST(MatchFlow, WithoutACloseTestEveryGameHasItsStandings)
{
    ScriptedPhases script;
    const std::vector<int> games = join({P2_WINS, P1_WINS, esc_in(4)});
    script.results.assign(games.begin(), games.end());
    MatchPhases phases = script.phases();
    phases.window_closed = nullptr;
    int score1 = 0, score2 = 0;
    bool quit = false;
    play_match(CHOICE_BEST_OF_FIVE, score1, score2, quit, phases);

    EXPECT_EQ(script.screens, (std::vector<Screen>{{0, 1, -1}, {1, 1, -1}, {1, 1, -1}}));
    EXPECT_TRUE(quit);
    EXPECT_TRUE(script.results.empty());
}

TEST(MatchFlow, ExitIsNoMatch)
{
    ScriptedPhases script;
    int score1 = 1, score2 = 2;
    bool quit = false;
    play_match(CHOICE_EXIT, score1, score2, quit, script.phases());
    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(script.screens.empty());
}

} // namespace
