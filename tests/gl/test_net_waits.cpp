// Every wait of a network match, on the host and on the guest, left by each of the four
// ways out: ESC, the close button, the other machine's abandon, and the other machine
// leaving. The tested machine runs the match's own phases in a real window over a real
// link on 127.0.0.1; the other machine is a link of the test's own that answers as the
// other game would. ESC and the key that dismisses a result are real X input; the close
// button is its callback's flag. Logic ticks are fed a batch per shown frame.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "camera.h"
#include "cannon.h"
#include "ground.h"
#include "net_match.h"

#include "gl_window.h"
#include "x_input.h"

#include <X11/keysym.h>
#include <dlfcn.h>
#include <unistd.h>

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
std::atomic<long> frames_shown{0};
std::atomic<Clock::rep> last_flip{0};
const int TICKS_PER_FRAME = 6;

} // namespace

// Every frame the game shows passes through here on its way to the real flip.
extern "C" void allegro_gl_flip(void)
{
    using Flip = void (*)();
    static const Flip real_flip = reinterpret_cast<Flip>(dlsym(RTLD_NEXT, "allegro_gl_flip"));
    ++frames_shown;
    last_flip = Clock::now().time_since_epoch().count();
    speed_counter += TICKS_PER_FRAME;
    real_flip();
}

namespace {

int test_port()
{
    return 30000 + getpid() % 20000;
}

bool within(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto give_up = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

Message message(message_type type, uint16_t match = 0, uint8_t outcome = 0)
{
    Message m;
    m.type = type;
    m.match = match;
    m.outcome = outcome;
    return m;
}

const uint16_t MATCH = 1;

enum way_out { WAY_ESC, WAY_CLOSE, WAY_ABANDON, WAY_LEAVING };
const char *const WAY_NAMES[] = {"ESC", "the close button", "the other's abandon", "the other leaving"};

// How the tested phase waits, seen from outside: drawing frame after frame, or showing
// one picture and drawing nothing more until it ends.
enum waits_by { DRAWING, STILL, STILL_THEN_DRAWING };

struct WaitCase {
    const char *what;
    bool host;                  // the tested machine is the host
    waits_by how;               // STILL_THEN_DRAWING: a key dismisses the still picture first
    long frames_first;          // frames the phase shows before the way out
    // The other machine's messages that bring the tested one to the wait.
    std::vector<Message> lead_in;
    // The phase; what it returns (0 for one that returns nothing).
    std::function<int(const MatchPhases &)> run;
    // ESC on this wait goes on to the next wait rather than out: a result screen,
    // dismissed by any key. The other machine then lets it through.
    bool esc_dismisses = false;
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

class NetWaits : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        open_test_window();
        load_test_datafiles();
        changing_sample_voice = -1;   // no sound driver: the gears stay silent
    }

    NetLibrary library;
    XInput input;
    Cannon player1{-15.0f, 10.0f, P1R, P1G, P1B}, player2{15.0f, 10.0f, P2R, P2G, P2B};
    Ground terrain;
    Camera cam;

    // Nothing held or raised from the case before.
    void release_all()
    {
        input.key(XK_Escape, false);
        input.key(XK_Return, false);
        input.flush();
        within([] { return !key[KEY_ESC] && !key[KEY_ENTER]; }, std::chrono::seconds(2));
        close_requested = false;
        clear_keybuf();
    }

    // One case: the links joined, the lead-in sent, the phase run on this thread while
    // another plays the other machine and the player, and what came of it checked.
    void play(const WaitCase &c, way_out way)
    {
        SCOPED_TRACE(std::string(c.what) + ", left by " + WAY_NAMES[way]);
        release_all();
        set_starting_field(player1, player2, terrain, cam);
        struct Release {
            NetWaits &test;
            ~Release() { test.release_all(); }
        } release{*this};
        std::unique_ptr<NetLink> host = NetLink::host(test_port());
        std::unique_ptr<NetLink> guest = NetLink::join("127.0.0.1", test_port());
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

        NetMatch match(tested, MATCH, player1, player2, terrain, cam);
        const MatchPhases phases = match.phases();
        std::atomic<bool> returned{false};
        std::atomic<bool> triggered{false};
        std::atomic<bool> gave_up{false};
        std::atomic<Clock::rep> triggered_at{0};
        std::size_t heard_before = 0;
        const bool answer_result_done = way == WAY_ESC && c.esc_dismisses;
        const long frames_at_start = frames_shown;

        std::thread player([&] {
            const auto give_up = Clock::now() + std::chrono::seconds(30);
            bool dismissed = c.how != STILL_THEN_DRAWING;
            long frames_at_dismissal = frames_at_start;
            while (!returned) {
                other.listen(answer_result_done);
                const long shown = frames_shown - frames_at_start;
                const auto quiet = Clock::now().time_since_epoch().count() - last_flip;
                const bool still = shown > 0 && quiet > std::chrono::duration_cast<Clock::duration>(
                                                            std::chrono::milliseconds(300)).count();
                if (!dismissed && still) {
                    input.key(XK_Return, true);
                    input.key(XK_Return, false);
                    input.flush();
                    dismissed = true;
                    frames_at_dismissal = frames_shown;
                }
                const bool ready = c.how == STILL ? still && shown >= c.frames_first
                                 : c.how == DRAWING ? shown >= c.frames_first
                                                    : dismissed && frames_shown - frames_at_dismissal >= c.frames_first;
                if (ready && !triggered) {
                    heard_before = other.heard_count();
                    triggered_at = Clock::now().time_since_epoch().count();
                    triggered = true;
                    switch (way) {
                    case WAY_ESC:
                        input.key(XK_Escape, true);
                        input.flush();
                        break;
                    case WAY_CLOSE:
                        close_requested = true;
                        break;
                    case WAY_ABANDON:
                        other.link->send(c.host ? message(MSG_ABANDON, MATCH)
                                                : message(MSG_GAME_END, MATCH, GAME_ABANDONED));
                        break;
                    case WAY_LEAVING:
                        other.link.reset();
                        break;
                    }
                }
                // A wait that is never left must not hang the tests.
                if (Clock::now() > give_up && !gave_up) {
                    gave_up = true;
                    close_requested = true;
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
        EXPECT_LE(result, 0);

        if (!other.link)
            return;
        // Give the last messages time to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.listen(false);
        const std::vector<Message> told = other.heard_since(heard_before);
        if (way == WAY_ESC && c.esc_dismisses) {
            EXPECT_TRUE(has(told, MSG_RESULT_DONE)) << "ESC did not dismiss the result";
            return;
        }
        if (way == WAY_ESC && !c.host) {
            EXPECT_TRUE(has(told, MSG_ABANDON)) << "the guest's ESC did not ask the host to abandon";
        }
        if ((way == WAY_ESC || way == WAY_ABANDON) && c.host) {
            EXPECT_TRUE(has(told, MSG_GAME_END, GAME_ABANDONED)) << "the host did not tell the abandon";
            // The match is over: the next game is not begun, nor its set-up sent.
            phases.new_round();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            other.listen(false);
            EXPECT_FALSE(has(other.heard_since(heard_before), MSG_ROUND)) << "a game was set up after the abandon";
        }
    }
};

std::vector<WaitCase> wait_cases()
{
    ShotOutcome hit = {15, 0.5f, 10, PLAYER2_EXPL, 1};
    Message hit_word = message(MSG_SHOT_END);
    hit_word.end = hit;
    return {
        {"the guest waiting for the next game's set-up", false, DRAWING, 10, {},
         [](const MatchPhases &p) { p.new_round(); return 0; }},
        {"the guest watching player 1 aim", false, DRAWING, 10, {},
         [](const MatchPhases &p) { return p.set_player1(); }},
        {"the guest waiting for the host's word on a shot", false, DRAWING, 120, {},
         [](const MatchPhases &p) { return p.fire(1); }},
        {"the guest waiting for the host's word on a win", false, STILL, 1, {hit_word},
         [](const MatchPhases &p) { return p.fire(1); }},
        {"the guest's result screen", false, STILL, 1, {},
         [](const MatchPhases &p) { p.write_result(1, 0, -1); return 0; }, true},
        {"the guest waiting for player 1 to go on from the result", false, STILL_THEN_DRAWING, 10, {},
         [](const MatchPhases &p) { p.write_result(1, 0, -1); return 0; }},
        {"the host watching player 2 aim", true, DRAWING, 10, {},
         [](const MatchPhases &p) { return p.set_player2(); }},
        {"the host's result screen", true, STILL, 1, {},
         [](const MatchPhases &p) { p.write_result(1, 0, -1); return 0; }, true},
        {"the host waiting for player 2 to go on from the result", true, STILL_THEN_DRAWING, 10, {},
         [](const MatchPhases &p) { p.write_result(1, 0, -1); return 0; }},
    };
}

TEST_F(NetWaits, EveryWaitIsLeftByEachWayOut)
{
    for (const WaitCase &c : wait_cases())
        for (way_out way : {WAY_ESC, WAY_CLOSE, WAY_ABANDON, WAY_LEAVING})
            play(c, way);
}

} // namespace
