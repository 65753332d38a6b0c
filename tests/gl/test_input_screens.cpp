// Input carried from one screen to the next, with real X input in a real window: a press
// belongs to the screen it was made on, and the controls card takes the ESC that hides it
// on every screen that waits, while ESC alone still leaves each of them.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "actions.h"
#include "link.h"
#include "menu.h"
#include "misc.h"
#include "net_game.h"
#include "net_match.h"
#include "options.h"
#include "render.h"

#include "gl_window.h"
#include "net_message.h"
#include "within.h"
#include "x_input.h"

#include <X11/keysym.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Frames shown, counted by the flip below, so that the player's thread can tell when the
// screen under test has read the input it was given.
std::atomic<long> frames_shown{0};

} // namespace

// Every frame the game shows passes through here on its way to the real flip.
extern "C" void allegro_gl_flip(void)
{
    using Flip = void (*)();
    static const Flip real_flip = reinterpret_cast<Flip>(dlsym(RTLD_NEXT, "allegro_gl_flip"));
    ++frames_shown;
    real_flip();
}

namespace {

// Waits until the screen has shown `count` more frames: every frame of a screen that
// waits is drawn after it read the keyboard and the mouse, so by then it has seen what
// was sent before.
bool frames_pass(long count)
{
    const long from = frames_shown;
    return within([&] { return frames_shown - from >= count; }, std::chrono::seconds(5));
}

// A short press that Allegro's keyboard thread has seen go down and up again before this
// returns, so that the next frame's reading holds it.
void tap(XInput &input, KeySym sym, int scancode)
{
    input.key(sym, true);
    input.flush();
    within([scancode] { return key[scancode] != 0; }, std::chrono::seconds(5));
    input.key(sym, false);
    input.flush();
    within([scancode] { return key[scancode] == 0; }, std::chrono::seconds(5));
}

// The same for the left mouse button, seen by Allegro's mouse thread.
void press_left(XInput &input, bool down)
{
    input.button(1, down);
    input.flush();
    within([down] { return ((mouse_b & 1) != 0) == down; }, std::chrono::seconds(5));
}

// A UDP port that is bound and never answers, for a guest that knocks in vain.
class SilentPort {
public:
    SilentPort() : socket_(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(socket_, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
            getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            port = ntohs(address.sin_port);
    }
    ~SilentPort() { close(socket_); }
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    int port = 0;

private:
    int socket_;
};

class InputAcrossScreens : public testing::Test {
public:
    static void SetUpTestSuite()
    {
        open_test_window();
        load_test_datafiles();
        test_context().adjust_voice = -1;   // no sound driver: the gears stay silent
    }

    void SetUp() override { set_starting_field(player1, player2, terrain, cam); }

    void TearDown() override
    {
        input.key(XK_Escape, false);
        input.key(XK_F1, false);
        input.button(1, false);
        input.flush();
        release_menu_pictures();
    }

    Context &ctx = test_context();
    NetLibrary library;
    XInput input;
    Cannon player1{-15.0f, 10.0f, P1R, P1G, P1B}, player2{15.0f, 10.0f, P2R, P2G, P2B};
    Ground terrain{test_context()};
    Camera cam;
    Scene scene{player1, player2, terrain, cam};
    // The host a guest under test joins, while it is there.
    std::atomic<NetLink *> joined_host{nullptr};

    // Nothing held, raised or left over from the row before; the frames counted from here.
    long start_row()
    {
        input.key(XK_Escape, false);
        input.key(XK_F1, false);
        input.button(1, false);
        // The keys go to the game's window wherever the pointer is.
        XSetInputFocus(input.display, input.window, RevertToPointerRoot, CurrentTime);
        input.flush();
        ctx.closing = false;
        begin_screen(ctx);
        ctx.card = CardKeys();
        return frames_shown;
    }

    // Waits for the screen's first frame of this row.
    static bool first_frame(long row_start)
    {
        return within([row_start] { return frames_shown > row_start; }, std::chrono::seconds(10));
    }

    // Allegro takes the first pointer motion it sees for a step from the middle of the
    // window, then puts the X pointer where it thinks it is; from then on the two agree.
    void settle_pointer()
    {
        for (int tries = 0; tries < 100; ++tries) {
            input.move(SCREEN_W / 2 + tries % 2, SCREEN_H / 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (mouse_x == SCREEN_W / 2 + tries % 2 && mouse_y == SCREEN_H / 2)
                return;
        }
        FAIL() << "Allegro's pointer never followed the X pointer";
    }

    // The middle of a menu item, in window pixels.
    ScreenPoint item_centre(const MenuItem &item)
    {
        const BITMAP *const picture = image_of(ctx, IMG_MENU);
        const int x = centred(LAYOUT_W, picture->w) + (item.hot_x1 + item.hot_x2) / 2;
        const int y = centred(LAYOUT_H, picture->h) + (item.hot_y1 + item.hot_y2) / 2;
        return to_screen(current_layout(), ANCHOR_CENTRE, x, y);
    }
};

// The last result screen is dismissed by a press of the left button over where a menu
// item will be, and the button is held as the menu comes up: the menu takes nothing from
// it. Let go and clicked again, the item is chosen (the player 2 item moves on once).
TEST_F(InputAcrossScreens, AClickHeldFromTheResultScreenChoosesNothingOnTheMenu)
{
    settle_pointer();
    for (const MenuItem &item : MENU_ITEMS) {
        SCOPED_TRACE(std::string("held over the item for ") + (item.result == CHOICE_PLAYER2
                                                                     ? "player 2"
                                                                     : std::to_string(item.result)));
        const long row_start = start_row();
        const ScreenPoint at = item_centre(item);
        const bool on_player2 = item.result == CHOICE_PLAYER2;
        std::atomic<bool> result_done{false}, menu_done{false}, held_chose{false}, let_go_chose{false};
        std::thread player([&] {
            first_frame(row_start);
            input.move(at.x, at.y);
            input.flush();
            within([&] { return mouse_x == at.x && mouse_y == at.y; }, std::chrono::seconds(5));
            press_left(input, true);
            // The menu has come up under the held button and drawn frames with it held.
            within([&] { return result_done.load(); }, std::chrono::seconds(5));
            frames_pass(5);
            held_chose = menu_done.load();
            press_left(input, false);
            frames_pass(3);
            let_go_chose = menu_done.load();
            press_left(input, true);
            press_left(input, false);
            // The player 2 item keeps the menu up: the window is closed to end it. A click
            // that chose nothing must not hang the test either.
            if (on_player2)
                frames_pass(3);
            else
                within([&] { return menu_done.load(); }, std::chrono::seconds(5));
            ctx.closing = true;
        });
        write_result(ctx, 1, 0, 1);
        result_done = true;
        player2_choice player2 = PLAYER2_PERSON;
        const menu_choice chosen = menu(ctx, player2);
        menu_done = true;
        player.join();

        EXPECT_FALSE(held_chose) << "the held button chose an item";
        EXPECT_FALSE(let_go_chose) << "letting go of the held button chose an item";
        if (on_player2) {
            EXPECT_EQ(chosen, CHOICE_EXIT);
            EXPECT_EQ(player2, PLAYER2_COMPUTER_EASY) << "the player 2 item moved other than once";
        } else {
            EXPECT_EQ(chosen, item.result) << "the fresh click did not choose the item under it";
            EXPECT_EQ(player2, PLAYER2_PERSON);
        }
    }
}

// A screen that waits, as the test runs it on this thread.
struct WaitRow {
    const char *screen;
    // A still screen draws one picture and draws again only as the card comes or goes;
    // the others draw frame after frame.
    bool still;
    // Runs the screen until it ends: true when the player left it as ESC leaves it,
    // false when it ended as the test closed the window.
    std::function<bool(InputAcrossScreens &)> run;
    // Brings the screen to its wait, on the player's thread, once it has shown a frame.
    std::function<void(InputAcrossScreens &)> reach;
};

enum row_keys { F1_THEN_ESC, ESC_ALONE };

} // namespace

class WaitingScreens : public InputAcrossScreens {
protected:
    // One row: the screen run here, the keys pressed from another thread once it waits.
    // F1 then ESC shows and hides the card and the screen waits on; ESC alone leaves it.
    void play(const WaitRow &row, row_keys keys)
    {
        SCOPED_TRACE(std::string(row.screen) + (keys == F1_THEN_ESC ? ": F1, then ESC" : ": ESC alone"));
        const long row_start = start_row();
        // A frame drawn after a key was sent was drawn after the screen read it.
        const long frames_after_key = row.still ? 1 : 3;
        std::atomic<bool> returned{false}, left_early{false}, waited{false};
        std::atomic<Clock::rep> esc_at{0};
        std::thread player([&] {
            first_frame(row_start);
            if (row.reach)
                row.reach(*this);
            if (keys == F1_THEN_ESC) {
                tap(input, XK_F1, KEY_F1);
                frames_pass(frames_after_key);
                tap(input, XK_Escape, KEY_ESC);
                frames_pass(frames_after_key);
                if (!row.still)
                    frames_pass(frames_after_key);
                left_early = returned.load();
                ctx.closing = true;
            } else {
                esc_at = Clock::now().time_since_epoch().count();
                tap(input, XK_Escape, KEY_ESC);
            }
            waited = true;
        });
        const bool left = row.run(*this);
        const Clock::duration after_esc(Clock::now().time_since_epoch().count() - esc_at);
        returned = true;
        player.join();
        joined_host = nullptr;
        EXPECT_TRUE(waited) << "the screen ended before the keys were pressed";
        if (keys == F1_THEN_ESC) {
            EXPECT_FALSE(left_early) << "the ESC that hid the card left the screen";
            EXPECT_FALSE(left) << "the screen was left, not closed";
        } else {
            EXPECT_TRUE(left) << "ESC did not leave the screen";
            EXPECT_LT(after_esc, std::chrono::seconds(3)) << "the screen was left only "
                << std::chrono::duration<double>(after_esc).count() << " s after ESC";
        }
    }
};

namespace {

// The two games' links joined over 127.0.0.1, the host on a port the system chose.
struct JoinedLinks {
    std::unique_ptr<NetLink> host = NetLink::host(0);
    std::unique_ptr<NetLink> guest = NetLink::join("127.0.0.1", host->port);
    bool joined()
    {
        return within([&] { return host->state() == LINK_PLAYING && guest->state() == LINK_PLAYING; },
                       std::chrono::seconds(5));
    }
};

enum result_wait {
    HOST_RESULT_SCREEN,   // the host's result screen itself: ESC dismisses it
    HOST_WAIT,            // the host waiting for player 2 to go on: ESC abandons the match
    GUEST_WAIT            // the guest waiting for player 1 to go on: ESC asks the host to abandon
};

// A network match's result screen, or the wait after it, over two real links. The other
// machine answers as the other game would: it goes on from its own result when the
// screen itself is tested, and grants a guest's abandon. Tells whether the other machine
// heard what ESC says there: the result dismissed, the match abandoned, or the request.
bool net_result(InputAcrossScreens &test, result_wait wait)
{
    JoinedLinks links;
    if (!links.joined())
        return false;
    const bool host = wait != GUEST_WAIT;
    NetLink &tested = host ? *links.host : *links.guest;
    NetLink &other = host ? *links.guest : *links.host;
    const uint16_t match = 1;
    if (host) {
        Message answer = message(MSG_MATCH, match);
        answer.choice = CHOICE_BEST_OF_THREE;
        other.send(answer);
    }
    const Stage stage = make_stage(test.ctx, test.scene);
    NetMatch net_match(tested, match, stage);
    std::atomic<bool> done{false}, heard{false};
    std::thread other_machine([&] {
        Message m;
        while (!done) {
            while (other.receive(m)) {
                if (wait == HOST_RESULT_SCREEN && m.type == MSG_RESULT_DONE) {
                    other.send(message(MSG_RESULT_DONE));
                    heard = true;
                }
                if (wait == HOST_WAIT && m.type == MSG_GAME_END && m.match == match &&
                    m.outcome == GAME_ABANDONED)
                    heard = true;
                if (wait == GUEST_WAIT && m.type == MSG_ABANDON && m.match == match) {
                    other.send(message(MSG_GAME_END, match, GAME_ABANDONED));
                    heard = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    net_match.phases().write_result(1, 0, -1);
    // What was sent last has a moment to arrive.
    within([&] { return heard.load(); }, std::chrono::seconds(2));
    done = true;
    other_machine.join();
    return heard;
}

// The colour that fills the waiting screens, and the menu's background.
const Rgb NOTICE_BLUE = {20, 30, 60};

bool shown_colour(XInput &input, const Rgb &colour)
{
    // The left edge half way down: clear of the menu picture and of the status line.
    const Rgb at = input.shown(4, 300);
    return at.r == colour.r && at.g == colour.g && at.b == colour.b;
}

// The host on its hosting screen, waiting for player 2 to join.
bool host_waits_for_a_guest(InputAcrossScreens &test)
{
    LaunchOptions options;
    options.mode = LAUNCH_HOST;
    options.port = 0;
    options.use_router = false;
    play_network(test.ctx, options, start_network(options), test.scene);
    // ESC on the hosting screen stops hosting; the window's close button ends the run.
    return !test.ctx.closing;
}

// The guest joins a host of the test's own and waits for it to choose a match.
bool guest_waits_for_a_match(InputAcrossScreens &test)
{
    const std::unique_ptr<NetLink> host = NetLink::host(0);
    test.joined_host = host.get();
    LaunchOptions options;
    options.mode = LAUNCH_JOIN;
    options.address = "127.0.0.1";
    options.port = host->port;
    play_network(test.ctx, options, start_network(options), test.scene);
    return !test.ctx.closing;
}

std::vector<WaitRow> wait_rows()
{
    // Dismisses the still result screen with a key, and waits for the wait after it.
    const auto past_result = [](InputAcrossScreens &test) {
        tap(test.input, XK_Return, KEY_ENTER);
        frames_pass(3);
    };
    return {
        {"the result screen at one keyboard", true,
         [](InputAcrossScreens &t) { return show_result(t.ctx, 1, 0, 1, [] { return false; }); }, nullptr},
        {"the host's network result screen", true,
         [](InputAcrossScreens &t) { return net_result(t, HOST_RESULT_SCREEN); }, nullptr},
        {"the host waiting for player 2 to go on from the result", false,
         [](InputAcrossScreens &t) { return net_result(t, HOST_WAIT); }, past_result},
        {"the guest waiting for player 1 to go on from the result", false,
         [](InputAcrossScreens &t) { return net_result(t, GUEST_WAIT); }, past_result},
        {"the guest waiting for player 1 to choose a match", false, guest_waits_for_a_match,
         [](InputAcrossScreens &test) {
             within([&] { return test.joined_host && test.joined_host.load()->state() == LINK_PLAYING; },
                    std::chrono::seconds(5));
             frames_pass(3);
         }},
        {"the host on its hosting screen, waiting for player 2 to join", false, host_waits_for_a_guest,
         [](InputAcrossScreens &test) {
             within([&] { return shown_colour(test.input, NOTICE_BLUE); }, std::chrono::seconds(5));
             frames_pass(3);
         }},
        {"the guest connecting to a host that does not answer", false,
         [](InputAcrossScreens &t) {
             const SilentPort silent;
             LaunchOptions options;
             options.mode = LAUNCH_JOIN;
             options.address = "127.0.0.1";
             options.port = silent.port;
             play_network(t.ctx, options, start_network(options), t.scene);
             return !t.ctx.closing;
         },
         nullptr},
    };
}

} // namespace

TEST_F(WaitingScreens, TheCardTakesTheEscThatHidesItAndEscAloneStillLeaves)
{
    settle_pointer();
    for (const WaitRow &row : wait_rows())
        for (row_keys keys : {F1_THEN_ESC, ESC_ALONE})
            play(row, keys);
}
