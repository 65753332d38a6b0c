// X's selections through connections of their own: a reader that asks and waits, and an
// owner that answers on a thread of its own.
#include "selection.h"

#include "game_signals.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// How long a program that holds a selection may take to hand its text over.
const auto READ_PATIENCE = std::chrono::milliseconds(500);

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

    // Waits for the next event of the connection until the deadline; whether one came.
    bool next_event(XEvent &event, std::chrono::steady_clock::time_point deadline)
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
            pollfd watch = {ConnectionNumber(display), POLLIN, 0};
            poll(&watch, 1, static_cast<int>(left.count()));
        }
    }
};

// Asks the selection's holder for its text as one target; false when it has none in
// that form or does not answer in time.
bool convert(SelectionWindow &side, const Atoms &atoms, Atom selection, Atom target,
             std::chrono::steady_clock::time_point deadline, std::string &text)
{
    XConvertSelection(side.display, selection, target, atoms.property, side.window, CurrentTime);
    XFlush(side.display);
    XEvent event;
    for (;;) {
        if (!side.next_event(event, deadline))
            return false;
        if (event.type == SelectionNotify && event.xselection.selection == selection)
            break;
    }
    if (event.xselection.property == 0)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // A player's paste is a line; a selection larger than this is not read.
    const long most_words = 4096;
    const bool read = XGetWindowProperty(side.display, side.window, atoms.property, 0, most_words, True,
                                         AnyPropertyType, &type, &format, &count, &after,
                                         &data) == Success;
    bool taken = false;
    if (read && data && type != atoms.incr && format == 8) {
        text.assign(reinterpret_cast<const char *>(data), count);
        taken = true;
    }
    if (data)
        XFree(data);
    return taken;
}

// The owner's side: the text on offer, and the thread that answers for it.
struct Owner {
    std::mutex lock;
    std::thread thread;
    std::atomic<bool> stop{false};
    int wake[2] = {-1, -1};   // a byte written here wakes the thread to stop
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
void hold_clipboard(std::unique_ptr<SelectionWindow> side, std::string text, int wake)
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
        pollfd watch[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake, POLLIN, 0}};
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
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(owner.wake[1], &byte, 1);
    owner.thread.join();
    close(owner.wake[0]);
    close(owner.wake[1]);
    owner.wake[0] = owner.wake[1] = -1;
    owner.stop = false;
}

} // namespace

std::string read_selection(selection_name which)
{
    SelectionWindow side;
    if (!side.display)
        return "";
    const Atoms atoms(side.display);
    const Atom selection = which == SELECTION_CLIPBOARD ? atoms.clipboard : atoms.primary;
    if (XGetSelectionOwner(side.display, selection) == 0)
        return "";
    const auto deadline = std::chrono::steady_clock::now() + READ_PATIENCE;
    std::string text;
    if (convert(side, atoms, selection, atoms.utf8, deadline, text) ||
        convert(side, atoms, selection, atoms.string, deadline, text))
        return text;
    return "";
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
    if (pipe(owner.wake) != 0)
        return false;
    // The thread starts with its maker's signal mask: the game's signals stay with the
    // game's main thread.
    const sigset_t signals = game_signals();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &signals, &before);
    try {
        owner.thread = std::thread(hold_clipboard, std::move(side), text, owner.wake[0]);
    } catch (const std::system_error &) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        close(owner.wake[0]);
        close(owner.wake[1]);
        owner.wake[0] = owner.wake[1] = -1;
        return false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

void stop_clipboard()
{
    std::lock_guard<std::mutex> guard(owner.lock);
    end_owner_thread();
}
