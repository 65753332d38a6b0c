// X's selections through connections of their own: a reader that asks a selection's holder
// and waits for its answer, and an owner that answers, each on a thread of its own.
#include "selection.h"

#include "game_signals.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// How long a program that holds a selection may take to hand its text over.
const auto READ_PATIENCE = std::chrono::milliseconds(500);
// A player's paste is a line; a selection larger than this many 32-bit words is not read.
const long MOST_WORDS = 4096;

// The atoms both sides name.
struct Atoms {
    Atom clipboard, primary, utf8, string, text, targets, incr, property;

    explicit Atoms(Display *display)
        : clipboard(XInternAtom(display, "CLIPBOARD", False)),
          primary(XA_PRIMARY),
          utf8(XInternAtom(display, "UTF8_STRING", False)),
          string(XA_STRING),
          text(XInternAtom(display, "TEXT", False)),
          targets(XInternAtom(display, "TARGETS", False)),
          incr(XInternAtom(display, "INCR", False)),
          property(XInternAtom(display, "ROVODORUVO_SELECTION", False))
    {
    }
};

// A connection and a small window that is never shown, to receive what a selection's
// holder sends or to hold a selection; both go with it.
class SelectionWindow {
public:
    Display *display;
    Window window = 0;

    SelectionWindow() : display(XOpenDisplay(nullptr))
    {
        if (display)
            window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    }
    ~SelectionWindow()
    {
        if (!display)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    SelectionWindow(const SelectionWindow &) = delete;
    SelectionWindow &operator=(const SelectionWindow &) = delete;

    // Waits for the next event of the connection until the deadline, or until a byte comes
    // on stop_fd; whether an event came.
    bool next_event(XEvent &event, std::chrono::steady_clock::time_point deadline, int stop_fd)
    {
        for (;;) {
            if (XPending(display) > 0) {
                XNextEvent(display, &event);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd watch[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop_fd, POLLIN, 0}};
            poll(watch, 2, static_cast<int>(left.count()));
            if (watch[1].revents != 0)
                return false;
        }
    }
};

// A pipe whose byte wakes a thread from its poll to end.
class StopPipe {
public:
    bool open() { return pipe(fd_) == 0; }
    int read_end() const { return fd_[0]; }
    void ring()
    {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(fd_[1], &byte, 1);
    }
    void close()
    {
        for (int &fd : fd_) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

private:
    int fd_[2] = {-1, -1};
};

// Starts a thread that the game's signals never land on: they stay with the game's main
// thread, which a thread started now would otherwise share them with. Whether it started.
template <typename Function, typename... Arguments>
bool start_thread(std::thread &thread, Function function, Arguments &&...arguments)
{
    const sigset_t signals = game_signals();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &signals, &before);
    bool started = true;
    try {
        thread = std::thread(function, std::forward<Arguments>(arguments)...);
    } catch (const std::system_error &) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

// What asking a selection's holder for one form of its text brought.
enum conversion {
    CONVERTED,      // the text, in the answer
    TOO_LARGE,      // more than a paste can be
    NO_SUCH_FORM,   // the holder has no text in that form
    NO_ANSWER       // the holder did not answer in time, or the reader was told to stop
};

// Asks the selection's holder for its text as one target.
conversion convert(SelectionWindow &side, const Atoms &atoms, Atom selection, Atom target,
                   std::chrono::steady_clock::time_point deadline, int stop_fd, std::string &text)
{
    XConvertSelection(side.display, selection, target, atoms.property, side.window, CurrentTime);
    XFlush(side.display);
    XEvent event;
    do {
        if (!side.next_event(event, deadline, stop_fd))
            return NO_ANSWER;
    } while (event.type != SelectionNotify || event.xselection.selection != selection);
    if (event.xselection.property == 0)
        return NO_SUCH_FORM;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const bool read = XGetWindowProperty(side.display, side.window, atoms.property, 0, MOST_WORDS, True,
                                         AnyPropertyType, &type, &format, &count, &after,
                                         &data) == Success;
    conversion result = NO_SUCH_FORM;
    // A text bigger than the property's part that was read, or one the holder sends in
    // pieces (INCR), is no player's paste; what was read of it is not a cut one either.
    if (read && (after > 0 || type == atoms.incr))
        result = TOO_LARGE;
    else if (read && data && format == 8) {
        text.assign(reinterpret_cast<const char *>(data), count);
        result = CONVERTED;
    }
    if (data)
        XFree(data);
    return result;
}

// The selection's text as UTF-8, or as Latin-1 from a holder that offers no UTF-8. spent
// tells that the holder may still send to this connection's window: it did not answer in
// time, or it began to send a large text in pieces. What it sends would then be taken for
// the answer to the next request.
PasteAnswer read_text(SelectionWindow &side, selection_name which, int stop_fd, bool &spent)
{
    const Atoms atoms(side.display);
    const Atom selection = which == SELECTION_CLIPBOARD ? atoms.clipboard : atoms.primary;
    PasteAnswer answer;
    answer.state = PASTE_NOTHING;
    if (XGetSelectionOwner(side.display, selection) == 0)
        return answer;
    const auto deadline = std::chrono::steady_clock::now() + READ_PATIENCE;
    for (const Atom target : {atoms.utf8, atoms.string}) {
        switch (convert(side, atoms, selection, target, deadline, stop_fd, answer.text)) {
        case CONVERTED:
            answer.state = PASTE_TEXT;
            return answer;
        case TOO_LARGE:
            answer.state = PASTE_TOO_LONG;
            spent = true;
            return answer;
        case NO_ANSWER:
            spent = true;
            return answer;
        case NO_SUCH_FORM:
            break;
        }
    }
    return answer;
}

// The reader's side: the newest request, its answer, and the thread that reads.
struct Reader {
    std::mutex lock;
    std::condition_variable asked_more;
    std::thread thread;
    StopPipe stop_pipe;
    bool stop = false;
    unsigned long asked = 0;      // the newest request's number
    selection_name which = SELECTION_CLIPBOARD;   // and its selection
    unsigned long answered = 0;   // the request the answer is for
    PasteAnswer answer;

    // The thread ends with the game, wherever it is in a read.
    ~Reader()
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(lock);
            stop = true;
        }
        asked_more.notify_one();
        stop_pipe.ring();
        thread.join();
        stop_pipe.close();
    }
};

Reader reader;

// The reader's thread: answers the newest request, one at a time, until the game ends. The
// connection stays open from one request to the next, and is replaced when a holder may
// still send to it.
void read_requests()
{
    std::unique_ptr<SelectionWindow> side;
    for (;;) {
        unsigned long request = 0;
        selection_name which = SELECTION_CLIPBOARD;
        {
            std::unique_lock<std::mutex> guard(reader.lock);
            reader.asked_more.wait(guard, [] { return reader.stop || reader.asked != reader.answered; });
            if (reader.stop)
                return;
            request = reader.asked;
            which = reader.which;
        }
        if (!side || !side->display)
            side = std::make_unique<SelectionWindow>();
        bool spent = false;
        PasteAnswer answer;
        answer.state = PASTE_NOTHING;
        if (side->display)
            answer = read_text(*side, which, reader.stop_pipe.read_end(), spent);
        if (spent)
            side.reset();
        std::lock_guard<std::mutex> guard(reader.lock);
        reader.answered = request;
        reader.answer = answer;
    }
}

// The owner's side: the text on offer, and the thread that answers for it.
struct Owner {
    std::mutex lock;
    std::thread thread;
    std::atomic<bool> stop{false};
    StopPipe stop_pipe;
};

Owner owner;

// Hands the text to a program that asked for it, in the form it asked for, or tells it
// that there is no such form.
void answer(Display *display, const Atoms &atoms, const XSelectionRequestEvent &request,
            const std::string &text)
{
    XSelectionEvent reply = {};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Old programs name no property: the target's name is the one to use.
    const Atom property = request.property != 0 ? request.property : request.target;
    reply.property = property;
    if (request.target == atoms.targets) {
        const Atom offered[] = {atoms.targets, atoms.utf8, atoms.string, atoms.text};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(offered), 4);
    } else if (request.target == atoms.utf8 || request.target == atoms.string ||
               request.target == atoms.text) {
        // The game's texts are ASCII, which is the same in all three.
        const Atom type = request.target == atoms.string ? atoms.string : atoms.utf8;
        XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(text.data()),
                        static_cast<int>(text.size()));
    } else {
        reply.property = 0;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
    XFlush(display);
}

// The owner's thread: holds CLIPBOARD with the text until it is taken or told to stop.
void hold_clipboard(std::unique_ptr<SelectionWindow> side, std::string text, int stop_fd)
{
    const Atoms atoms(side->display);
    Display *const display = side->display;
    while (!owner.stop) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionClear)
                return;   // another program copied something: it is theirs now
            if (event.type == SelectionRequest)
                answer(display, atoms, event.xselectionrequest, text);
        }
        pollfd watch[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop_fd, POLLIN, 0}};
        poll(watch, 2, -1);
    }
    XSetSelectionOwner(display, atoms.clipboard, 0, CurrentTime);
    XFlush(display);
}

void end_owner_thread()
{
    if (!owner.thread.joinable())
        return;
    owner.stop = true;
    owner.stop_pipe.ring();
    owner.thread.join();
    owner.stop_pipe.close();
    owner.stop = false;
}

} // namespace

unsigned long ask_selection(selection_name which)
{
    std::lock_guard<std::mutex> guard(reader.lock);
    const unsigned long request = ++reader.asked;
    reader.which = which;
    if (reader.thread.joinable()) {
        reader.asked_more.notify_one();
        return request;
    }
    // The thread starts with the first paste: most games never paste.
    if (!reader.stop_pipe.open() || !start_thread(reader.thread, read_requests)) {
        reader.stop_pipe.close();
        reader.answered = request;
        reader.answer = PasteAnswer{PASTE_NOTHING, ""};
    }
    return request;
}

PasteAnswer selection_answer(unsigned long request)
{
    std::lock_guard<std::mutex> guard(reader.lock);
    if (request != reader.asked)
        return PasteAnswer{PASTE_NOTHING, ""};
    if (request != reader.answered)
        return PasteAnswer{};
    return reader.answer;
}

bool copy_to_clipboard(const std::string &text)
{
    std::lock_guard<std::mutex> guard(owner.lock);
    end_owner_thread();
    auto side = std::make_unique<SelectionWindow>();
    if (!side->display)
        return false;
    const Atoms atoms(side->display);
    XSetSelectionOwner(side->display, atoms.clipboard, side->window, CurrentTime);
    if (XGetSelectionOwner(side->display, atoms.clipboard) != side->window)
        return false;
    if (!owner.stop_pipe.open())
        return false;
    if (!start_thread(owner.thread, hold_clipboard, std::move(side), text, owner.stop_pipe.read_end())) {
        owner.stop_pipe.close();
        return false;
    }
    return true;
}

void stop_clipboard()
{
    std::lock_guard<std::mutex> guard(owner.lock);
    end_owner_thread();
}
