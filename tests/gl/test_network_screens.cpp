// The network screens' text in a real window, with real X input and another program
// (xclip) on the other side of X's selections. The Join screen's field: typing and
// Backspace, pasting from CLIPBOARD (Ctrl+V) and PRIMARY (the middle button), a paste too
// long for the field refused with a note under it, and keys that type nothing; each row
// ends with Enter, and the field must hold what the player would expect. A holder of
// CLIPBOARD that never answers holds up no frame. The hosting screen: the reply code's
// field as the Join field, Enter handing its text to the program, whose answer stands under
// it; C (Ctrl+C beside the field) copies the invite code where another program reads it;
// and at 800 x 600 a long code and long findings stay inside the window. The guest's reply
// code: C and Ctrl+C copy it too.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "invite.h"
#include "network_screens.h"
#include "notice.h"
#include "selection.h"

#include "gl_window.h"
#include "within.h"
#include "x_input.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cctype>
#include <functional>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Frames shown, counted by the flip below, so the player's thread can tell when the
// screen has read what it was sent.
std::atomic<long> frames_shown{0};

} // namespace

extern "C" void allegro_gl_flip(void)
{
    using Flip = void (*)();
    static const Flip real_flip = reinterpret_cast<Flip>(dlsym(RTLD_NEXT, "allegro_gl_flip"));
    ++frames_shown;
    real_flip();
}

namespace {

const auto PATIENCE = std::chrono::seconds(10);

// Every frame of the screen is drawn after it read the keyboard and the mouse: two frames
// after an input was seen by Allegro, the screen has acted on it.
bool frames_pass(long count)
{
    const long from = frames_shown;
    return within([&] { return frames_shown - from >= count; }, PATIENCE);
}

// Keys Allegro's keyboard thread holds down now.
int keys_held()
{
    int held = 0;
    for (int k = 0; k < KEY_MAX; ++k)
        held += key[k] ? 1 : 0;
    return held;
}

// Presses or lets go of a key and waits until Allegro's keyboard thread has seen it: a key
// that never arrived would make every row that expects it to type nothing pass.
void press(XInput &input, KeySym sym, bool down)
{
    const int before = keys_held();
    input.key(sym, down);
    input.flush();
    EXPECT_TRUE(within([&] { return down ? keys_held() > before : keys_held() < before; }, PATIENCE))
        << "Allegro never saw " << XKeysymToString(sym) << (down ? " go down" : " come up");
}

// A tap that the screen has read by the time it returns, with Shift or Ctrl held around
// it when asked.
void tap(XInput &input, KeySym sym, KeySym modifier = NoSymbol)
{
    if (modifier != NoSymbol)
        press(input, modifier, true);
    press(input, sym, true);
    press(input, sym, false);
    if (modifier != NoSymbol)
        press(input, modifier, false);
    frames_pass(2);
}

// Types a text on a US keyboard, as a player does: capitals and colons with Shift.
void type(XInput &input, const std::string &text)
{
    for (const char c : text) {
        if (std::isupper(static_cast<unsigned char>(c)))
            tap(input, XK_a + (c - 'A'), XK_Shift_L);
        else if (std::islower(static_cast<unsigned char>(c)))
            tap(input, XK_a + (c - 'a'));
        else if (std::isdigit(static_cast<unsigned char>(c)))
            tap(input, XK_0 + (c - '0'));
        else if (c == ':')
            tap(input, XK_semicolon, XK_Shift_L);
        else if (c == '.')
            tap(input, XK_period);
        else if (c == '-')
            tap(input, XK_minus);
        else if (c == ' ')
            tap(input, XK_space);
        else
            ADD_FAILURE() << "the test cannot type " << c;
    }
}

void middle_click(XInput &input)
{
    input.button(2, true);
    input.flush();
    EXPECT_TRUE(within([] { return (mouse_b & 4) != 0; }, PATIENCE)) << "Allegro never saw the middle button go down";
    input.button(2, false);
    input.flush();
    EXPECT_TRUE(within([] { return (mouse_b & 4) == 0; }, PATIENCE)) << "Allegro never saw the middle button come up";
    frames_pass(2);
}

// Another program holding a selection with a text, for as long as this lives: xclip, in
// the foreground, until it is stopped.
class SelectionHolder {
public:
    SelectionHolder(XInput &input, const char *selection, const std::string &text)
    {
        int feed[2];
        if (pipe(feed) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(feed[0], 0);
            close(feed[0]);
            close(feed[1]);
            execlp("xclip", "xclip", "-quiet", "-selection", selection, "-i", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(feed[0]);
        const bool written = write(feed[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(feed[1]);
        const Atom atom = XInternAtom(input.display, selection == std::string("primary") ? "PRIMARY" : "CLIPBOARD", False);
        held = written && within([&] { return XGetSelectionOwner(input.display, atom) != 0; }, PATIENCE);
    }
    ~SelectionHolder()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    SelectionHolder(const SelectionHolder &) = delete;
    SelectionHolder &operator=(const SelectionHolder &) = delete;

    bool held = false;

private:
    pid_t pid_ = -1;
};

// Pastes the screen has had the answer to, counted by the test's reading of them below;
// the frames shown when the last paste was asked for and when its answer came; and the
// longest time, in microseconds, that the screen's frame spent in asking or in looking for
// an answer, since the player's thread last set it to 0.
std::atomic<long> pastes_answered{0};
std::atomic<long> frames_at_ask{0}, frames_at_answer{0};
std::atomic<long long> longest_paste_call_us{0};

// Calls one of the program's paste functions on the screen's thread, timed.
template <typename Call>
auto timed(Call call)
{
    const auto start = std::chrono::steady_clock::now();
    const auto result = call();
    const long long took = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
    if (took > longest_paste_call_us)
        longest_paste_call_us = took;
    return result;
}

// A paste lands some frames after Ctrl+V or the middle button: waits until the screen has
// had its answer. Whether it came in time.
bool paste_answered(long before)
{
    return within([&] { return pastes_answered > before; }, PATIENCE) && frames_pass(1);
}

// The window's strip under the Join screen's field, where a reason or a note stands.
const int UNDER_FIELD[4] = {100, 300, 600, 40};   // x, y, width, height

// Whether the strip under the field shows words in the reason's ink.
bool words_under_field(XInput &input)
{
    for (const Rgb &pixel : input.shown(UNDER_FIELD[0], UNDER_FIELD[1], UNDER_FIELD[2], UNDER_FIELD[3]))
        if (pixel.r == 255 && pixel.g == 200 && pixel.b == 120)
            return true;
    return false;
}

// One step of a row, on the player's thread.
struct Step {
    enum { TYPE, KEY, CTRL, MIDDLE, NOTE_SHOWN } kind;
    std::string text;        // TYPE: what is typed
    KeySym sym = NoSymbol;   // KEY: the key tapped; CTRL: the one tapped with Ctrl
};

Step typed(const std::string &text) { return {Step::TYPE, text}; }
Step key_tap(KeySym sym) { return {Step::KEY, "", sym}; }
Step with_ctrl(KeySym sym) { return {Step::CTRL, "", sym}; }
Step middle() { return {Step::MIDDLE, ""}; }
// The field's note is drawn under it.
Step note_shown() { return {Step::NOTE_SHOWN, ""}; }

// A row's steps played on the field's screen, each waited for: a paste until its holder
// has answered, the field's note until words_shown sees it drawn.
void play_steps(XInput &input, const std::vector<Step> &steps, const std::function<bool()> &words_shown)
{
    for (const Step &step : steps) {
        const long answered = pastes_answered;
        switch (step.kind) {
        case Step::TYPE:
            type(input, step.text);
            break;
        case Step::KEY:
            tap(input, step.sym);
            break;
        case Step::CTRL:
            tap(input, step.sym, XK_Control_L);
            if (step.sym == XK_v) {
                EXPECT_TRUE(paste_answered(answered)) << "Ctrl+V's paste never landed";
            }
            break;
        case Step::MIDDLE:
            middle_click(input);
            EXPECT_TRUE(paste_answered(answered)) << "the middle button's paste never landed";
            break;
        case Step::NOTE_SHOWN:
            EXPECT_TRUE(within(words_shown, PATIENCE)) << "no words under the field";
            break;
        }
    }
}

struct Row {
    const char *name;
    std::string start;       // the field's text as the screen opens
    const char *clipboard;   // what another program holds on CLIPBOARD, or none
    const char *primary;     // the same for PRIMARY
    std::vector<Step> steps;
    std::string expected;    // the field's text once Enter is pressed
    std::string note = "";   // how the field's note begins once Enter is pressed; none when empty
};

// An invite code that carries the host's IPv6 address too.
const char *const LONG_CODE = "45G0-0012-DS5M-F4HW-1XJ0-08DQ-0000-0000-0000-0000-0010-4VJ3";
const std::string LONG_NAME = "a-host-name-that-goes-on.and-on.for-longer-than-the-field.example.org";

class NetworkScreens : public testing::Test {
public:
    static void SetUpTestSuite()
    {
        open_test_window();
        load_test_datafiles();
        Context &ctx = test_context();
        ctx.ask_clipboard = [] {
            frames_at_ask = frames_shown.load();
            return timed([] { return ask_selection(SELECTION_CLIPBOARD); });
        };
        ctx.ask_primary = [] { return timed([] { return ask_selection(SELECTION_PRIMARY); }); };
        ctx.pasted = [](unsigned long request) {
            const PasteAnswer answer = timed([&] { return selection_answer(request); });
            if (answer.state != PASTE_WAITING) {
                frames_at_answer = frames_shown.load();
                ++pastes_answered;
            }
            return answer;
        };
    }

    Context &ctx = test_context();
    XInput input;
};

TEST_F(NetworkScreens, TheJoinFieldEditsAsThePlayerExpects)
{
    const std::string fifty_eight(58, 'x');
    const std::string filling = LONG_NAME.substr(0, JOIN_FIELD_LIMIT);
    const Row rows[] = {
        {"typing, with Shift for capitals and the colon, and Backspace", "", nullptr, nullptr,
         {typed("game-Box"), key_tap(XK_BackSpace), key_tap(XK_BackSpace), typed("x:49")},
         "game-Bx:49"},
        {"Backspace on an empty field does nothing, and typing goes on after it", "", nullptr, nullptr,
         {key_tap(XK_BackSpace), key_tap(XK_BackSpace), typed("a"), key_tap(XK_BackSpace), typed("b")},
         "b"},
        {"Ctrl+V pastes CLIPBOARD's text, trimmed, after what is typed", "", "  K3X9-QQM2\n", "ignored",
         {typed("7"), with_ctrl(XK_v)}, "7K3X9-QQM2"},
        {"the middle button pastes PRIMARY, not CLIPBOARD", "my", "ignored", "host.lan:5000",
         {middle()}, "myhost.lan:5000"},
        {"Ctrl+V and the middle button paste nothing while no program holds a selection", "ab",
         nullptr, nullptr,
         {with_ctrl(XK_v), middle(), typed("c")}, "abc"},
        {"typing stops at the field's limit", fifty_eight, nullptr, nullptr,
         {typed("yz"), typed("w")}, fifty_eight + "yz"},
        {"a paste longer than the field is refused whole, with a note under the field", "ab",
         LONG_NAME.c_str(), nullptr, {with_ctrl(XK_v), note_shown()}, "ab",
         "The pasted text is longer than the field"},
        {"a paste that fills the field to its limit is taken", "", filling.c_str(), nullptr,
         {with_ctrl(XK_v)}, filling},
        {"a code typed and pasted with spaces for dashes keeps them", "", "QQM2 7R3M\n", nullptr,
         {typed("K3X9 "), with_ctrl(XK_v)}, "K3X9 QQM2 7R3M"},
        {"an invite code with the host's IPv6 address, 59 characters, is pasted whole", "",
         LONG_CODE, nullptr, {with_ctrl(XK_v)}, LONG_CODE},
        {"keys that are not characters type nothing", "ab", nullptr, nullptr,
         {key_tap(XK_Left), key_tap(XK_Right), key_tap(XK_Up), key_tap(XK_Down), key_tap(XK_Home),
          key_tap(XK_End), key_tap(XK_Delete), key_tap(XK_Insert), key_tap(XK_Tab), key_tap(XK_Prior),
          key_tap(XK_F2), key_tap(XK_F5), key_tap(XK_F12), key_tap(XK_Shift_L), key_tap(XK_Control_R)},
         "ab"},
        {"Ctrl with letters other than V types nothing", "ab", "pasted", nullptr,
         {with_ctrl(XK_a), with_ctrl(XK_c), with_ctrl(XK_h), with_ctrl(XK_u), with_ctrl(XK_w),
          with_ctrl(XK_m), with_ctrl(XK_i)},
         "ab"},
    };
    XSetInputFocus(input.display, input.window, RevertToPointerRoot, CurrentTime);
    input.move(SCREEN_W / 2, SCREEN_H / 2 + 150);
    input.flush();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<SelectionHolder> clipboard, primary;
        if (row.clipboard) {
            clipboard = std::make_unique<SelectionHolder>(input, "clipboard", row.clipboard);
            ASSERT_TRUE(clipboard->held) << "xclip did not take CLIPBOARD";
        }
        if (row.primary) {
            primary = std::make_unique<SelectionHolder>(input, "primary", row.primary);
            ASSERT_TRUE(primary->held) << "xclip did not take PRIMARY";
        }
        // The holders of the row before are gone.
        const auto unheld = [&](Atom selection) {
            return within([&] { return XGetSelectionOwner(input.display, selection) == 0; }, PATIENCE);
        };
        if (!row.clipboard) {
            ASSERT_TRUE(unheld(XInternAtom(input.display, "CLIPBOARD", False)));
        }
        if (!row.primary) {
            ASSERT_TRUE(unheld(XA_PRIMARY));
        }
        TextField field(JOIN_FIELD_LIMIT);
        field.text = row.start;
        ctx.closing = false;
        const long row_start = frames_shown;
        std::thread player([&] {
            within([&] { return frames_shown > row_start; }, PATIENCE);
            play_steps(input, row.steps, [&] { return words_under_field(input); });
            // The screen ends at Enter: no frame follows it to wait for.
            press(input, XK_Return, true);
            press(input, XK_Return, false);
            // A row whose Enter found the field empty, or was not seen, ends here and fails.
            if (!within([&] { return ctx.closing.load(); }, PATIENCE))
                ctx.closing = true;
        });
        const bool entered = join_screen(ctx, field, "");
        // The player's thread stops waiting as soon as the screen is gone.
        ctx.closing = true;
        player.join();
        EXPECT_TRUE(entered) << "Enter did not join";
        EXPECT_EQ(field.text, row.expected);
        EXPECT_EQ(field.note.substr(0, row.note.size()), row.note);
        EXPECT_EQ(field.note.empty(), row.note.empty()) << field.note;
    }
}

// A program that takes CLIPBOARD and never answers for it: a connection of its own whose
// window holds the selection and whose events are never read.
class SilentHolder {
public:
    SilentHolder() : display_(XOpenDisplay(nullptr))
    {
        if (!display_)
            return;
        const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
        XSetSelectionOwner(display_, clipboard, window, CurrentTime);
        held = XGetSelectionOwner(display_, clipboard) == window;
    }
    ~SilentHolder()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    SilentHolder(const SilentHolder &) = delete;
    SilentHolder &operator=(const SilentHolder &) = delete;

    bool held = false;

private:
    Display *display_;
};

// A paste asks another program for its text, and that program may never answer: the
// screen's frames go on all the while, and the next paste, from a program that answers,
// lands. What the frame spends on the paste is timed where the frame would wait on X, in
// its calls to ask and to look for the answer: the length of a whole frame on a busy
// machine is the scheduler's more than the game's.
TEST_F(NetworkScreens, AHolderThatNeverAnswersHoldsUpNoFrame)
{
    // Asking and looking take a lock and copy a line; a frame that waited for the holder
    // would spend half a second in them.
    const std::chrono::microseconds longest_allowed = std::chrono::milliseconds(200);
    auto silent = std::make_unique<SilentHolder>();
    ASSERT_TRUE(silent->held);
    XSetInputFocus(input.display, input.window, RevertToPointerRoot, CurrentTime);
    input.flush();
    TextField field(JOIN_FIELD_LIMIT);
    ctx.closing = false;
    const long start = frames_shown;
    std::chrono::microseconds longest_call{-1};
    long frames_while_waiting = -1;
    std::chrono::steady_clock::duration waited{};
    bool first_answered = false, second_held = false, second_answered = false;
    std::thread player([&] {
        within([&] { return frames_shown > start; }, PATIENCE);
        frames_pass(2);
        longest_paste_call_us = 0;
        long answered = pastes_answered;
        const auto asked = std::chrono::steady_clock::now();
        tap(input, XK_v, XK_Control_L);
        first_answered = paste_answered(answered);
        waited = std::chrono::steady_clock::now() - asked;
        longest_call = std::chrono::microseconds(longest_paste_call_us.load());
        frames_while_waiting = frames_at_answer - frames_at_ask;
        // The silent program goes, and one that answers takes CLIPBOARD.
        silent.reset();
        within([&] { return XGetSelectionOwner(input.display, XInternAtom(input.display, "CLIPBOARD", False)) == 0; },
               PATIENCE);
        SelectionHolder holder(input, "clipboard", "K3X9-QQM2");
        second_held = holder.held;
        answered = pastes_answered;
        tap(input, XK_v, XK_Control_L);
        second_answered = paste_answered(answered);
        press(input, XK_Return, true);
        press(input, XK_Return, false);
        if (!within([&] { return ctx.closing.load(); }, PATIENCE))
            ctx.closing = true;
    });
    const bool entered = join_screen(ctx, field, "");
    ctx.closing = true;
    player.join();
    EXPECT_TRUE(first_answered) << "the paste from the silent holder was never given up";
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 300)
        << "the paste did not wait for the silent holder: the frames' times show nothing";
    EXPECT_LT(longest_call.count(), longest_allowed.count())
        << "the longest time, in microseconds, that a frame spent on the paste";
    EXPECT_GE(frames_while_waiting, 2) << "frames shown while the holder kept the paste waiting";
    ASSERT_TRUE(second_held) << "xclip did not take CLIPBOARD";
    EXPECT_TRUE(second_answered) << "no paste after the silent holder";
    EXPECT_TRUE(entered);
    EXPECT_EQ(field.text, "K3X9-QQM2");
}

// What another program reads from CLIPBOARD now: xclip's output, or nothing.
std::string clipboard_as_read()
{
    FILE *const reader = popen("xclip -o -selection clipboard 2>/dev/null", "r");
    if (!reader)
        return "";
    std::string text;
    char buffer[256];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, reader)) > 0;)
        text.append(buffer, got);
    pclose(reader);
    return text;
}

// Whether another program reads this from CLIPBOARD within the bound; asked ten times a
// second, each asking being a program of its own.
bool clipboard_reads(const std::string &expected)
{
    const auto give_up = std::chrono::steady_clock::now() + PATIENCE;
    while (clipboard_as_read() != expected) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Whether the window shows words in the reason's ink anywhere: on the hosting screens of
// these tests only the field's note and the program's answer under it are in that ink.
bool reason_words_shown(XInput &input)
{
    for (const Rgb &pixel : input.shown())
        if (pixel.r == 255 && pixel.g == 200 && pixel.b == 120)
            return true;
    return false;
}

// A reply code that reads: a guest at 11.0.1.2:40001, 192.168.1.5:4977 at home.
std::string good_reply()
{
    ReplyAddress guest;
    guest.ip = 0x0b000102;
    guest.port = 40001;
    guest.local_ip = 0xc0a80105;
    guest.local_port = 4977;
    return encode_reply(guest);
}

// The hosting screen's view for the field's rows: a code that asks for a reply.
HostingView reply_asked()
{
    HostingView view;
    view.code = "2H09-2T04-VHC0-7R3M-Q5K";
    view.reply_wanted = true;
    view.findings = "The STUN servers see this game at 11.0.0.1:4977, the same port whoever it talks to.";
    view.route = "a punch through both routers, once player 2's reply code is in";
    return view;
}

// The reply field takes what the Join field takes, C among the letters; Enter hands its
// text to the program, which says under the field what is wrong with a code that does not
// read, and the screen ends once the program's view says player 2 has joined.
TEST_F(NetworkScreens, TheReplyFieldEditsAndHandsItsCodeToTheProgram)
{
    const std::string reply = good_reply();
    const std::string long_paste(REPLY_FIELD_LIMIT + 5, 'K');
    const std::string copied_from_chat = "  " + reply + "\n";
    // ENTER_REFUSED: Enter is pressed, and the program's answer must stand under the field.
    const Row rows[] = {
        {"typing, with Shift for capitals, and Backspace", "", nullptr, nullptr,
         {typed("02R0-04"), key_tap(XK_BackSpace), typed("19-Rge0")}, "02R0-019-Rge0"},
        {"C types into the field: it is a letter of codes", "ab", nullptr, nullptr,
         {typed("c")}, "abc"},
        {"Ctrl+V pastes CLIPBOARD's text, trimmed", "", copied_from_chat.c_str(), "ignored",
         {with_ctrl(XK_v)}, reply},
        {"the middle button pastes PRIMARY", "", "ignored", reply.c_str(), {middle()}, reply},
        {"a paste longer than the field is refused whole, with a note that gives way to what Enter "
         "brings", "ab", long_paste.c_str(), nullptr, {with_ctrl(XK_v), note_shown()}, "ab"},
        {"Enter with a code that does not read has the program's answer shown; the right code "
         "then goes through", "", nullptr, nullptr,
         {typed("02R0-0419"), key_tap(XK_Return), note_shown(), key_tap(XK_BackSpace), key_tap(XK_BackSpace),
          key_tap(XK_BackSpace), key_tap(XK_BackSpace), key_tap(XK_BackSpace), key_tap(XK_BackSpace),
          key_tap(XK_BackSpace), key_tap(XK_BackSpace), key_tap(XK_BackSpace)},
         ""},
    };
    ctx.copy_to_clipboard = nullptr;
    XSetInputFocus(input.display, input.window, RevertToPointerRoot, CurrentTime);
    input.move(SCREEN_W / 2, SCREEN_H - 10);
    input.flush();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<SelectionHolder> clipboard, primary;
        if (row.clipboard) {
            clipboard = std::make_unique<SelectionHolder>(input, "clipboard", row.clipboard);
            ASSERT_TRUE(clipboard->held) << "xclip did not take CLIPBOARD";
        }
        if (row.primary) {
            primary = std::make_unique<SelectionHolder>(input, "primary", row.primary);
            ASSERT_TRUE(primary->held) << "xclip did not take PRIMARY";
        }
        TextField field(REPLY_FIELD_LIMIT);
        field.text = row.start;
        // The program's side: every text Enter handed over; a code that does not read is
        // answered under the field, and the last Enter of the row is the program's sign
        // that player 2 came in.
        std::vector<std::string> taken;
        std::string answer;
        std::atomic<bool> last_enter{false};
        bool joined = false;
        const auto view = [&] {
            HostingView now = reply_asked();
            now.reply_words = answer;
            now.joined = joined;
            return now;
        };
        const auto take = [&](const std::string &text) {
            taken.push_back(text);
            ReplyAddress guest;
            const invite_problem problem = decode_reply(text, guest);
            answer = problem == INVITE_OK ? "" : reply_problem_text(problem);
            joined = last_enter;
        };
        ctx.closing = false;
        const long row_start = frames_shown;
        std::thread player([&] {
            within([&] { return frames_shown > row_start; }, PATIENCE);
            play_steps(input, row.steps, [&] { return reason_words_shown(input); });
            // A row whose field ends empty types the right code to show it goes through.
            if (row.expected.empty())
                type(input, reply);
            last_enter = true;
            press(input, XK_Return, true);
            press(input, XK_Return, false);
            if (!within([&] { return ctx.closing.load(); }, PATIENCE))
                ctx.closing = true;
        });
        const hosting_end end = hosting_screen(ctx, field, view, take, "ESC stops hosting");
        ctx.closing = true;
        player.join();
        const std::string expected = row.expected.empty() ? reply : row.expected;
        EXPECT_EQ(end, HOSTING_JOINED) << "the program's view said player 2 joined";
        ASSERT_FALSE(taken.empty()) << "Enter handed nothing to the program";
        EXPECT_EQ(taken.back(), expected);
        EXPECT_EQ(field.note.substr(0, row.note.size()), row.note);
        EXPECT_EQ(field.note.empty(), row.note.empty()) << field.note;
        if (row.expected.empty()) {
            ASSERT_EQ(taken.size(), 2u) << "the code that does not read was not handed over first";
            EXPECT_EQ(taken.front(), "02R0-0419");
        }
    }
}

// The code on the screen is handed to CLIPBOARD, taking it from the program that held it,
// and is there for other programs until the game lets go: C or Ctrl+C without the reply
// field, Ctrl+C beside it (C types there); without a code yet nothing is copied. ESC leaves.
TEST_F(NetworkScreens, CAndCtrlCCopyTheInviteCodeForOtherPrograms)
{
    const std::string code = "2H09-2T04-VHC0-7R3M-Q5K";
    HostingView plain;
    plain.code = code;
    HostingView waiting_for_code;
    waiting_for_code.findings = "Asking the router to open UDP port 4977.";
    const struct {
        const char *name;
        KeySym modifier;
        HostingView view;
        std::string expected;   // what another program then reads from CLIPBOARD
    } rows[] = {
        {"C", NoSymbol, plain, code},
        {"Ctrl+C", XK_Control_L, plain, code},
        {"Ctrl+C beside the reply field", XK_Control_L, reply_asked(), reply_asked().code},
        {"C beside the reply field types", NoSymbol, reply_asked(), "before"},
        {"C before there is a code", NoSymbol, waiting_for_code, "before"},
    };
    ctx.copy_to_clipboard = copy_to_clipboard;
    XSetInputFocus(input.display, input.window, RevertToPointerRoot, CurrentTime);
    input.flush();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SelectionHolder before(input, "clipboard", "before");
        ASSERT_TRUE(before.held);
        ctx.closing = false;
        const long row_start = frames_shown;
        bool copied = false;
        std::thread player([&] {
            within([&] { return frames_shown > row_start; }, PATIENCE);
            tap(input, XK_c, row.modifier);
            copied = clipboard_reads(row.expected);
            press(input, XK_Escape, true);
            press(input, XK_Escape, false);
            if (!within([&] { return ctx.closing.load(); }, PATIENCE))
                ctx.closing = true;
        });
        TextField field(REPLY_FIELD_LIMIT);
        const hosting_end end = hosting_screen(
            ctx, field, [&] { return row.view; }, [](const std::string &) {}, "ESC stops hosting");
        ctx.closing = true;
        player.join();
        EXPECT_EQ(end, HOSTING_LEFT);
        EXPECT_TRUE(copied) << "another program read " << clipboard_as_read();
        // The game lets go of CLIPBOARD as it ends: no one holds it then.
        stop_clipboard();
        if (row.expected != "before") {
            EXPECT_TRUE(within([&] { return XGetSelectionOwner(input.display, XInternAtom(input.display, "CLIPBOARD", False)) == 0; },
                               PATIENCE));
        }
    }
}

// The band of the window where a waiting screen's top line stands, as the player sees it.
std::vector<Rgb> top_line_shown(XInput &input)
{
    return input.shown(0, SCREEN_H / 2 - 40, SCREEN_W, 34);
}

// The guest's reply code is handed to CLIPBOARD by C and by Ctrl+C, as the invite code is,
// and the top line then says so; while the game still learns its address there is no code
// and C copies nothing. The screen ends when the wait is over, or at ESC.
TEST_F(NetworkScreens, CAndCtrlCCopyTheReplyCodeForOtherPrograms)
{
    const std::string code = "8C2K-0QZ7-VHC0-7R3M-Q5KD-4W";
    CodeWait learning;
    learning.first = "Learning this machine's address on the internet";
    learning.second = "ESC leaves";
    CodeWait shown;
    shown.code = code;
    shown.first = "Reply code: " + code;
    shown.second = "Player 1 types it into the host's window - ESC leaves";
    const struct {
        const char *name;
        KeySym modifier;
        CodeWait view;
        std::string expected;   // what another program then reads from CLIPBOARD
        bool esc_ends;          // the player leaves with ESC, rather than the wait ending
    } rows[] = {
        {"C", NoSymbol, shown, code, false},
        {"Ctrl+C, then ESC", XK_Control_L, shown, code, true},
        {"C before there is a code", NoSymbol, learning, "before", false},
    };
    ctx.copy_to_clipboard = copy_to_clipboard;
    XSetInputFocus(input.display, input.window, RevertToPointerRoot, CurrentTime);
    input.flush();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SelectionHolder before(input, "clipboard", "before");
        ASSERT_TRUE(before.held);
        ctx.closing = false;
        std::atomic<bool> over{false};
        const long row_start = frames_shown;
        bool copied = false, line_changed = false;
        std::thread player([&] {
            within([&] { return frames_shown > row_start; }, PATIENCE);
            frames_pass(2);
            const std::vector<Rgb> line_before = top_line_shown(input);
            tap(input, XK_c, row.modifier);
            copied = clipboard_reads(row.expected);
            const auto changed = [&] {
                const std::vector<Rgb> line_after = top_line_shown(input);
                return !std::equal(line_before.begin(), line_before.end(), line_after.begin(),
                                   [](const Rgb &a, const Rgb &b) { return a.r == b.r && a.g == b.g && a.b == b.b; });
            };
            // Words that should stay are looked at once the screen has drawn after the key.
            line_changed = row.view.code.empty() ? frames_pass(2) && changed() : within(changed, PATIENCE);
            if (row.esc_ends) {
                press(input, XK_Escape, true);
                press(input, XK_Escape, false);
            } else {
                over = true;
            }
            // A row whose ending was not seen ends here and fails.
            if (!within([&] { return ctx.closing.load(); }, PATIENCE))
                ctx.closing = true;
        });
        const bool waited_out = code_wait_screen(ctx, [&] {
            CodeWait now = row.view;
            now.over = over;
            return now;
        });
        ctx.closing = true;
        player.join();
        EXPECT_EQ(waited_out, !row.esc_ends);
        EXPECT_TRUE(copied) << "another program read " << clipboard_as_read();
        EXPECT_EQ(line_changed, !row.view.code.empty()) << "the top line's words after C";
        stop_clipboard();
    }
}

// The blue that the hosting screen and the waiting screens stand on.
bool screen_blue(const Rgb &p)
{
    return p.r == 20 && p.g == 30 && p.b == 60;
}

// Where a whole-window grab of a blue screen (the hosting screen, a waiting screen) has
// ink within 8 pixels of the window's edges, or nothing when it has none.
std::string ink_near_the_edges(const std::vector<Rgb> &shown)
{
    const int margin = 8;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const Rgb &p = shown[static_cast<size_t>(y) * SCREEN_W + x];
            const bool outer = x < margin || x >= SCREEN_W - margin || y < margin || y >= SCREEN_H - margin;
            if (outer && !screen_blue(p))
                return "ink in the outer margin at " + std::to_string(x) + ", " + std::to_string(y);
        }
    return "";
}

// At 800 x 600 the fullest screen the host can show stays inside the window: an invite
// code with the host's IPv6 address on two lines, the reply field with a long answer
// under it, and findings that run over several lines. No ink within the outer margin;
// words in the rows where the code's two lines stand. The picture goes to the artifacts.
TEST_F(NetworkScreens, TheFullestHostingScreenStaysInsideTheWindow)
{
    ASSERT_EQ(SCREEN_W, 800);
    ASSERT_EQ(SCREEN_H, 600);
    HostingView view;
    view.code = LONG_CODE;
    view.reply_wanted = true;
    view.reply_words = "Nothing came through from player 2 in 5 s: check the reply code with player 2 and press "
                       "Enter again; if it still fails, player 2 hosts, or a router forwards the port";
    view.findings = "The router's address 100.64.12.7 is not on the internet, so players on this network join "
                    "with rovodoruvo --join 192.168.178.23:4977. The STUN servers see this game at "
                    "203.0.113.77:61234, the same port whoever it talks to.";
    view.route = "a punch through both routers, or over IPv6, once player 2's reply code is in";
    view.news = "Turned away a player without the invite code from 2001:db8:ffff:ffff:ffff:ffff:ffff:1234";
    TextField field(REPLY_FIELD_LIMIT);
    field.text = "02R0-0419-RGE0-N00G-A4VH-Y";
    XSetInputFocus(input.display, input.window, RevertToPointerRoot, CurrentTime);
    input.move(SCREEN_W / 2, SCREEN_H - 12);
    input.flush();
    ctx.closing = false;
    const long start = frames_shown;
    std::vector<Rgb> shown;
    std::thread player([&] {
        within([&] { return frames_shown > start; }, PATIENCE);
        frames_pass(3);
        shown = input.shown();
        press(input, XK_Escape, true);
        press(input, XK_Escape, false);
        if (!within([&] { return ctx.closing.load(); }, PATIENCE))
            ctx.closing = true;
    });
    hosting_screen(ctx, field, [&] { return view; }, [](const std::string &) {}, "ESC stops hosting");
    ctx.closing = true;
    player.join();
    save_screenshot("hosting_screen_800x600");
    ASSERT_EQ(shown.size(), static_cast<size_t>(SCREEN_W * SCREEN_H));
    const auto at = [&](int x, int y) { return shown[static_cast<size_t>(y) * SCREEN_W + x]; };
    EXPECT_EQ(ink_near_the_edges(shown), "");
    // The code's two lines in white, large, one under the other (below the title).
    std::vector<int> white_rows;
    for (int y = 70; y < 200; ++y)
        for (int x = 0; x < SCREEN_W; ++x)
            if (at(x, y).r == 255 && at(x, y).g == 255 && at(x, y).b == 255) {
                white_rows.push_back(y);
                break;
            }
    ASSERT_FALSE(white_rows.empty()) << "no code in white under the title";
    EXPECT_GE(white_rows.back() - white_rows.front(), 60) << "the code stands on one line";
}

} // namespace

namespace {

// A waiting screen whose second line is the longest sentence a network game puts there
// wraps it within the window, the first line standing where it stood.
TEST_F(NetworkScreens, AWaitingScreensLongSentenceWrapsWithinTheWindow)
{
    const std::string sentence =
        "Nothing came through from player 2 in 5 s: check the reply code with player 2 and press "
        "Enter again; if it still fails, player 2 hosts, or a router forwards the port - ESC leaves";
    Notice notice;
    std::vector<Rgb> short_frame, long_frame;
    for (const bool longest : {false, true}) {
        const long start = frames_shown;
        while (frames_shown - start < 3)
            notice.draw(ctx, "Reply code: 02R0-0419-RGE0-N00G-A4VH-Y", longest ? sentence : "ESC leaves");
        (longest ? long_frame : short_frame) = input.shown();
    }
    ASSERT_EQ(long_frame.size(), static_cast<size_t>(SCREEN_W * SCREEN_H));
    EXPECT_EQ(ink_near_the_edges(long_frame), "");
    // The top half, where the first line stands, is the same either way; the wrapped words
    // reach further down than one line does.
    const size_t half = static_cast<size_t>(SCREEN_W) * (SCREEN_H / 2);
    const auto same = [](const Rgb &a, const Rgb &b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    EXPECT_TRUE(std::equal(short_frame.begin(), short_frame.begin() + half, long_frame.begin(), same))
        << "the first line moved";
    const auto lowest_ink = [](const std::vector<Rgb> &frame) {
        for (int y = SCREEN_H - 1; y >= 0; --y)
            for (int x = 0; x < SCREEN_W; ++x) {
                const Rgb &p = frame[static_cast<size_t>(y) * SCREEN_W + x];
                if (!screen_blue(p))
                    return y;
            }
        return -1;
    };
    EXPECT_GT(lowest_ink(long_frame), lowest_ink(short_frame) + 10) << "the sentence stands on one line";
}

} // namespace
