// Every wait of a network match, on the host and on the guest, left by each of the four
// ways out: ESC, the close button, the other machine's abandon, and the other machine
// leaving; and the controls card's F1 and ESC, which leave no wait. The tested machine
// runs the match's own phases on the screens' stage in a real window over a real link on
// 127.0.0.1; the other machine is a link of the test's own that answers as the other game
// would. ESC, F1 and the key that dismisses a result are real X input; the close button
// is its callback's flag. Logic ticks are fed a batch per shown frame.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "actions.h"
#include "net_match.h"

#include "card_on_screen.h"
#include "gl_window.h"
#include "net_message.h"
#include "within.h"
#include "x_input.h"

#include <X11/keysym.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Shown frames, and when the last one was shown, counted by the flip below.
std::atomic<long> flips{0};
std::atomic<Clock::rep> last_flip{0};
const int TICKS_PER_FRAME = 6;

Context &ctx() { return test_context(); }

} // namespace

// Every frame the game shows passes through here on its way to the real flip.
extern "C" void allegro_gl_flip(void)
{
    using Flip = void (*)();
    static const Flip real_flip = reinterpret_cast<Flip>(dlsym(RTLD_NEXT, "allegro_gl_flip"));
    ++flips;
    last_flip = Clock::now().time_since_epoch().count();
    ctx().ticks += TICKS_PER_FRAME;
    real_flip();
}

namespace {

const uint16_t MATCH = 1;

// What the tested machine sends last, once its phase is over: heard by the other machine,
// it tells that everything sent before it has been heard too (the link keeps the order).
const uint16_t LAST_WORD = 4242;
Message last_word()
{
    Message m = message(MSG_MATCH, LAST_WORD);
    m.choice = CHOICE_BEST_OF_THREE;
    return m;
}

// WAY_CARD: F1 brings the controls card up over the wait and ESC takes it away, which
// must leave nothing; then the close button leaves the wait.
enum way_out { WAY_ESC, WAY_CLOSE, WAY_ABANDON, WAY_LEAVING, WAY_CARD };
const char *const WAY_NAMES[] = {"Esc", "CloseButton", "OthersAbandon", "OtherLeaving", "CardThenClose"};

// How the tested phase waits, seen from outside: drawing frame after frame, or showing
// one picture and drawing nothing more until it ends.
enum waits_by { DRAWING, STILL, STILL_THEN_DRAWING };

struct WaitCase {
    const char *name;
    const char *what;
    bool host;                  // the tested machine is the host
    waits_by how;               // STILL_THEN_DRAWING: a key dismisses the still picture first
    long frames_first;          // frames the phase shows before the way out
    // The other machine's messages that bring the tested one to the wait.
    std::vector<Message> lead_in;
    // The phase. A phase that tells how it ended gives that (negative: left); the others
    // (a game's set-up, a result screen) give 0 and are judged by what the other machine heard.
    std::function<int(const MatchPhases &)> run;
    bool tells_result;
    // ESC on this wait goes on to the next wait rather than out: a result screen,
    // dismissed by any key. The other machine then lets it through.
    bool esc_dismisses = false;
    // The wait draws frames while it lasts, so a controls card called up on it is shown.
    bool draws = true;
};

// The other machine: its link, every message it heard from the tested one, and the
// answers the other game would give (the host grants an abandon the guest asks for; a
// result screen passed is answered when the case says so).
class OtherMachine {
public:
    OtherMachine(std::unique_ptr<NetLink> link) : link(std::move(link)) {}

    void listen(bool answer_result_done)
    {
        if (!link)
            return;
        Message m;
        while (link->receive(m)) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                heard_.push_back(m);
            }
            if (link->is_host && m.type == MSG_ABANDON)
                link->send(message(MSG_GAME_END, m.match, GAME_ABANDONED));
            if (answer_result_done && m.type == MSG_RESULT_DONE)
                link->send(message(MSG_RESULT_DONE));
        }
    }

    // The messages heard from this index on.
    std::vector<Message> heard_since(std::size_t from)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return std::vector<Message>(heard_.begin() + static_cast<long>(std::min(from, heard_.size())), heard_.end());
    }
    std::size_t heard_count()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return heard_.size();
    }

    std::unique_ptr<NetLink> link;

private:
    std::mutex lock_;
    std::vector<Message> heard_;
};

bool has(const std::vector<Message> &messages, message_type type, int outcome = -1)
{
    for (const Message &m : messages)
        if (m.type == type && (outcome < 0 || m.outcome == outcome) &&
            (type != MSG_GAME_END && type != MSG_ABANDON ? true : m.match == MATCH))
            return true;
    return false;
}

bool has_last_word(const std::vector<Message> &messages)
{
    for (const Message &m : messages)
        if (m.type == MSG_MATCH && m.match == LAST_WORD)
            return true;
    return false;
}

// What the other machine hears of a way out taken on the tested machine's wait.
enum hearing { NEVER, ALWAYS, EITHER };

struct Told {
    hearing result_done;     // its player went on from the result
    hearing abandon_asked;   // the guest asks the host to abandon the match
    hearing abandon_told;    // the host's word that the match is abandoned
};

Told told_of(const WaitCase &c, way_out way)
{
    const bool dismissed = way == WAY_ESC && c.esc_dismisses;
    const bool abandons = way == WAY_ESC && !dismissed;
    Told t = {dismissed ? ALWAYS : NEVER, !c.host && abandons ? ALWAYS : NEVER, NEVER};
    if (c.host) {
        // The host tells its own abandon and grants the guest's; closing the window leaves
        // the game, whatever it says on the way.
        if (abandons || way == WAY_ABANDON)
            t.abandon_told = ALWAYS;
        else if (way == WAY_CLOSE || way == WAY_CARD)
            t.abandon_told = EITHER;
    }
    return t;
}

void expect_heard(hearing expected, bool heard, const char *what)
{
    if (expected == ALWAYS) {
        EXPECT_TRUE(heard) << "the other machine never heard " << what;
    } else if (expected == NEVER) {
        EXPECT_FALSE(heard) << "the other machine heard " << what;
    }
}

std::vector<WaitCase> wait_cases()
{
    ShotOutcome hit = {15, 0.5f, 10, PLAYER2_EXPL, 1};
    Message hit_word = message(MSG_SHOT_END);
    hit_word.end = hit;
    const auto set_up = [](const MatchPhases &p) { p.new_round(); return 0; };
    const auto result = [](const MatchPhases &p) { p.write_result(1, 0, -1); return 0; };
    return {
        {"GuestAwaitingSetUp", "the guest waiting for the next game's set-up", false, DRAWING, 10, {},
         set_up, false},
        {"GuestWatchingPlayer1Aim", "the guest watching player 1 aim", false, DRAWING, 10, {},
         [](const MatchPhases &p) { return p.set_player1(); }, true},
        {"GuestAwaitingWordOnShot", "the guest waiting for the host's word on a shot", false, DRAWING, 120, {},
         [](const MatchPhases &p) { return p.fire(1); }, true},
        {"GuestAwaitingWordOnWin", "the guest waiting for the host's word on a win", false, STILL, 1, {hit_word},
         [](const MatchPhases &p) { return p.fire(1); }, true, false, false},
        {"GuestResultScreen", "the guest's result screen", false, STILL, 1, {}, result, false, true},
        {"GuestAwaitingPlayer1AfterResult", "the guest waiting for player 1 to go on from the result", false,
         STILL_THEN_DRAWING, 10, {}, result, false},
        {"HostWatchingPlayer2Aim", "the host watching player 2 aim", true, DRAWING, 10, {},
         [](const MatchPhases &p) { return p.set_player2(); }, true},
        {"HostResultScreen", "the host's result screen", true, STILL, 1, {}, result, false, true},
        {"HostAwaitingPlayer2AfterResult", "the host waiting for player 2 to go on from the result", true,
         STILL_THEN_DRAWING, 10, {}, result, false},
    };
}

struct WaitParam {
    std::size_t index;   // into wait_cases()
    way_out way;
};

void PrintTo(const WaitParam &p, std::ostream *out)
{
    *out << wait_cases()[p.index].name << " left by " << WAY_NAMES[p.way];
}

// Every wait with every way out; the controls card only where the wait draws, so that
// the player can see it come and go.
std::vector<WaitParam> wait_params()
{
    std::vector<WaitParam> params;
    const std::vector<WaitCase> cases = wait_cases();
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (way_out way : {WAY_ESC, WAY_CLOSE, WAY_ABANDON, WAY_LEAVING, WAY_CARD})
            if (way != WAY_CARD || cases[i].draws)
                params.push_back({i, way});
    return params;
}

class NetWaits : public testing::TestWithParam<WaitParam> {
protected:
    static void SetUpTestSuite()
    {
        open_test_window();
        load_test_datafiles();
        ctx().adjust_voice = -1;   // no sound driver: the gears stay silent
    }

    void TearDown() override
    {
        // Nothing held, raised or shown for a case after this one in the same program.
        for (KeySym sym : {XK_Escape, XK_Return, XK_F1})
            input.key(sym, false);
        within([] { return !key[KEY_ESC] && !key[KEY_ENTER] && !key[KEY_F1]; }, std::chrono::seconds(2));
        ctx().closing = false;
        ctx().card = CardKeys();
        begin_screen(ctx());
    }

    void tap(KeySym sym)
    {
        input.key(sym, true);
        input.key(sym, false);
    }

    NetLibrary library;
    XInput input;
    Cannon player1{-15.0f, 10.0f, P1R, P1G, P1B}, player2{15.0f, 10.0f, P2R, P2G, P2B};
    Ground terrain{ctx()};
    Camera cam;
    const Scene scene{player1, player2, terrain, cam};

    // One case: the links joined, the lead-in sent, the phase run on this thread while
    // another plays the other machine and the player, and what came of it checked.
    void play(const WaitCase &c, way_out way)
    {
        SCOPED_TRACE(std::string(c.what) + ", left by " + WAY_NAMES[way]);
        set_starting_field(player1, player2, terrain, cam);
        std::unique_ptr<NetLink> host = NetLink::host(0);
        std::unique_ptr<NetLink> guest = NetLink::join("127.0.0.1", host->port);
        ASSERT_TRUE(within([&] { return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING; },
                           std::chrono::seconds(5)));
        NetLink &tested = c.host ? *host : *guest;
        OtherMachine other(c.host ? std::move(guest) : std::move(host));
        // The guest's answer to the match: what follows is this match's.
        if (c.host) {
            Message answer = message(MSG_MATCH, MATCH);
            answer.choice = CHOICE_BEST_OF_THREE;
            other.link->send(answer);
        }
        for (const Message &m : c.lead_in)
            other.link->send(m);

        const Stage stage = make_stage(ctx(), scene);
        NetMatch match(tested, MATCH, stage);
        const MatchPhases phases = match.phases();
        std::atomic<bool> returned{false};
        std::atomic<bool> triggered{false};
        std::atomic<bool> gave_up{false};
        std::atomic<Clock::rep> triggered_at{0};
        bool card_up = false, card_gone = false, left_on_card = false;
        std::size_t heard_before = 0;
        const bool answer_result_done = way == WAY_ESC && c.esc_dismisses;
        const long frames_at_start = flips;

        std::thread player([&] {
            const auto give_up = Clock::now() + std::chrono::seconds(30);
            bool dismissed = c.how != STILL_THEN_DRAWING;
            long frames_at_dismissal = frames_at_start;
            while (!returned) {
                other.listen(answer_result_done);
                const long shown = flips - frames_at_start;
                const auto quiet = Clock::now().time_since_epoch().count() - last_flip;
                const bool still = shown > 0 && quiet > std::chrono::duration_cast<Clock::duration>(
                                                            std::chrono::milliseconds(300)).count();
                if (!dismissed && still) {
                    tap(XK_Return);
                    dismissed = true;
                    frames_at_dismissal = flips;
                }
                // Past a result screen, the wait for the other player begins once the other
                // machine has heard that this one went on.
                const bool ready = c.how == STILL ? still && shown >= c.frames_first
                                 : c.how == DRAWING ? shown >= c.frames_first
                                                    : dismissed && flips - frames_at_dismissal >= c.frames_first &&
                                                          has(other.heard_since(0), MSG_RESULT_DONE);
                if (ready && !triggered) {
                    heard_before = other.heard_count();
                    triggered_at = Clock::now().time_since_epoch().count();
                    triggered = true;
                    switch (way) {
                    case WAY_ESC:
                        input.key(XK_Escape, true);
                        break;
                    case WAY_CLOSE:
                        ctx().closing = true;
                        break;
                    case WAY_ABANDON:
                        other.link->send(c.host ? message(MSG_ABANDON, MATCH)
                                                : message(MSG_GAME_END, MATCH, GAME_ABANDONED));
                        break;
                    case WAY_LEAVING:
                        other.link.reset();
                        break;
                    case WAY_CARD:
                        tap(XK_F1);
                        card_up = within([&] { return card_on_screen(input); }, std::chrono::seconds(10));
                        tap(XK_Escape);
                        card_gone = within([&] { return !card_on_screen(input); }, std::chrono::seconds(10));
                        // Drawn again without the card, the wait stands on, and the other
                        // machine is told nothing of the card's keys.
                        left_on_card = within([&] { return returned.load(); }, std::chrono::milliseconds(300));
                        triggered_at = Clock::now().time_since_epoch().count();
                        ctx().closing = true;
                        break;
                    }
                }
                // A wait that is never left must not hang the tests.
                if (Clock::now() > give_up && !gave_up) {
                    gave_up = true;
                    ctx().closing = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const int result = c.run(phases);
        const auto took = Clock::now().time_since_epoch().count() - triggered_at;
        returned = true;
        player.join();

        EXPECT_FALSE(gave_up) << "the wait was never left";
        ASSERT_TRUE(triggered) << "the phase ended before its wait";
        EXPECT_LT(took, std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(3)).count())
            << "left only after " << std::chrono::duration<double>(Clock::duration(took)).count() << " s";
        if (c.tells_result) {
            EXPECT_LT(result, 0) << "the phase did not tell the match it was left";
        }
        if (way == WAY_CARD) {
            EXPECT_TRUE(card_up) << "F1 did not bring the controls card up over the wait";
            EXPECT_TRUE(card_gone) << "ESC did not take the controls card away";
            EXPECT_FALSE(left_on_card) << "the keys of the controls card left the wait";
        }

        if (!other.link)
            return;
        const Told told = told_of(c, way);
        const bool abandoned = told.abandon_told == ALWAYS;
        // The match is over: the next game is not begun, nor its set-up sent.
        if (abandoned)
            phases.new_round();
        // Everything the tested machine said is heard once its last word is.
        tested.send(last_word());
        const bool settled = within([&] {
            other.listen(false);
            return has_last_word(other.heard_since(heard_before));
        }, std::chrono::seconds(5));
        ASSERT_TRUE(settled) << "the tested machine's last word never reached the other";
        const std::vector<Message> heard = other.heard_since(heard_before);
        expect_heard(told.result_done, has(heard, MSG_RESULT_DONE), "that its player went on from the result");
        expect_heard(told.abandon_asked, has(heard, MSG_ABANDON), "the guest ask to abandon");
        expect_heard(told.abandon_told, has(heard, MSG_GAME_END, GAME_ABANDONED), "the host's abandon");
        EXPECT_FALSE(has(heard, MSG_ROUND)) << "a game was set up after the wait was left";
    }
};

TEST_P(NetWaits, IsLeftAsThePlayerAsked)
{
    play(wait_cases()[GetParam().index], GetParam().way);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, NetWaits, ::testing::ValuesIn(wait_params()),
                         [](const testing::TestParamInfo<WaitParam> &info) {
                             return std::string(wait_cases()[info.param.index].name) + "_" +
                                    WAY_NAMES[info.param.way];
                         });

} // namespace
