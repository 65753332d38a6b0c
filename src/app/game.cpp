// The whole life of the program: settings, libraries, window, datafiles, scene objects,
// the main menu loop, and the orderly way out.
#include "game.h"

#include "actions.h"
#include "assets.h"
#include "display.h"
#include "keyboard_mouse.h"
#include "match_game.h"
#include "misc.h"
#include "net_game.h"
#include "network_menu.h"
#include "options.h"
#include "render.h"
#include "selection.h"
#include "settings.h"
#include "swap_control.h"

#include <GL/glut.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

const char *const CONFIG_FILE = "config.txt";

const char *const GOODBYE =
    "Thank you for playing %s.\n"
    "Please note that the C# programming language \n"
    "does not belong in a civilized world.\n\n";

// The X server went away under the game (the desktop session ended, a remote display
// dropped): nothing can be shown any more. Xlib's own handler would say so and call exit,
// whose handlers run Allegro's shutdown, and that waits for ever on the lost display. So
// the game says Xlib's line itself, has its router's forwarding removed (waiting half a
// second at most), and leaves. config.txt holds nothing the game has changed, so it stays
// as it is.
int x_connection_lost(Display *display)
{
    std::fprintf(stderr, "X connection to %s broken (explicit kill or server shutdown).\n",
                 DisplayString(display));
    remove_port_mapping_now();
    _exit(1);
}

void suggest_pixel_format(int window_mode)
{
    allegro_gl_clear_settings();
    allegro_gl_set(AGL_COLOR_DEPTH, 32);
    allegro_gl_set(AGL_Z_DEPTH, 16);
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_SUGGEST, AGL_COLOR_DEPTH | AGL_Z_DEPTH | AGL_DOUBLEBUFFER | window_mode);
}

// The window for windowed play: the size the settings ask for.
void open_window(int width, int height)
{
    // X cannot make a window without area, and AllegroGL would wait for it for ever.
    if (width < 1 || height < 1)
        throw init_error("Error setting graphics mode.\n\n", "Resolution not supported");
    if (set_gfx_mode(GFX_OPENGL_WINDOWED, width, height, 0, 0) != 0)
        throw init_error("Error setting graphics mode.\n\n", allegro_error);
}

// Full screen is a window as large as the monitor, at the monitor's own resolution, that
// the window manager shows without decorations. Switching the display's mode instead
// fails on desktops that offer no mode switch, and a crash would leave the desktop at the
// game's resolution. The settings' width and height are for the windowed game.
void open_full_screen()
{
    const Monitor monitor = game_monitor();
    open_window(monitor.width, monitor.height);
    cover_monitor(monitor);
}

// Mesa's software renderer (llvmpipe) as Debian 12 ships it can free a finished frame's
// fence while its rasterizing thread is still signalling it, and the heap is then
// corrupted: a game that drew a network game's waiting screen for a minute, thousands of
// fences, died of it. Rasterized on the game's own thread, no fence is ever shared. Only
// software rendering reads the setting, and a player's own choice of it stays.
void keep_software_rendering_on_one_thread()
{
    setenv("LP_NUM_THREADS", "0", 0);
}

void open_graphics_mode(const Settings &settings, const char *caption)
{
    keep_software_rendering_on_one_thread();
    suggest_pixel_format(AGL_WINDOWED);
    set_color_depth(32);
    set_window_title(caption);
    if (settings.fullscreen)
        open_full_screen();
    else
        open_window(settings.screen_width, settings.screen_height);
    follow_desktop_pointer();
}

// Set when the desktop or the terminal asked the game to end. No one is there to dismiss
// a goodbye box then: the game leaves without one.
volatile sig_atomic_t ended_by_signal = 0;

// The run's close flag, for the close button's callback and the signal handler, which
// Allegro and the system call without an argument.
std::atomic<bool> *close_flag = nullptr;

// The close button's callback: it only raises the flag.
void request_close()
{
    if (close_flag)
        *close_flag = true;
}

void end_on_signal(int)
{
    ended_by_signal = 1;
    request_close();
}

// The timer's callback: one more logic step is due.
void add_tick(void *ticks)
{
    ++*static_cast<std::atomic<int> *>(ticks);
}
END_OF_FUNCTION(add_tick)

// A desktop that ends its session sends SIGTERM, Ctrl+C in the terminal SIGINT, a closed
// terminal SIGHUP: each ends the game in order, as the close button does. Allegro puts its
// own handlers for the first two in place as it starts (they abort without writing the
// settings), so these go in after it.
void end_in_order_on_signals()
{
    struct sigaction action = {};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

// A start-up failure: the game's screen goes (when Allegro is up to close it), the
// message is shown as it stands, and config.txt is left as the player wrote it.
int start_up_failed(const init_error &error)
{
    if (system_driver)
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    allegro_message("%s%s", error.first.c_str(), error.second.c_str());
    return 1;
}

void allocate_adjust_voice(Context &ctx)
{
    ctx.adjust_voice = allocate_voice(datafile_object<SAMPLE>(ctx.data.sounds, SND_GEARS));
    // Looped: voice_stop only pauses, so a one-shot voice would go silent for good after its length of adjusting.
    voice_set_playmode(ctx.adjust_voice, PLAYMODE_LOOP);
}

// Two players at this keyboard, or one against the computer: the menu and its matches
// until Exit. The menu may give player 2's seat to someone else between matches, or
// start a network game, after which it comes back. --join-screen: the Join screen first.
void play_hot_seat(Context &ctx, player2_choice &player2_seat, const Scene &scene,
                   const LaunchOptions &options)
{
    if (options.open_join)
        play_network_from_menu(ctx, scene, options, true);
    menu_choice choice = CHOICE_SINGLE;
    bool quit = false;
    while (choice != CHOICE_EXIT) {
        choice = menu(ctx, player2_seat);
        quit = false;
        if (choice == CHOICE_NETWORK)
            play_network_from_menu(ctx, scene, options, false);
        else if (choice != CHOICE_EXIT)
            run_match(ctx, {choice, player2_seat}, scene, quit);
    }
}

// The scene objects live in this scope only, so that their display lists are deleted
// while the OpenGL context still exists. Returns what a network game had to say as it
// ended, or nothing; player2_seat is left as the menu last set it.
std::string play(Context &ctx, const LaunchOptions &options, const Network &network,
                 player2_choice &player2_seat)
{
    init_glut();
    Ground terrain(ctx);
    Camera cam;
    Cannon player1(-15, 10, P1R, P1G, P1B);
    Cannon player2(15, 10, P2R, P2G, P2B);
    const Scene scene = {player1, player2, terrain, cam};
    allocate_adjust_voice(ctx);
    start_game_clock(ctx);

    std::string last_words;
    if (options.mode == LAUNCH_HOT_SEAT)
        play_hot_seat(ctx, player2_seat, scene, options);
    else
        last_words = play_network(ctx, options, network, scene);
    release_menu_pictures();
    release_controls_card();
    return last_words;
}

const char *caption_of(const LaunchOptions &options)
{
    switch (options.mode) {
    case LAUNCH_HOST:
        return "Rovodoruvo - player 1";
    case LAUNCH_JOIN:
        return "Rovodoruvo - player 2";
    default:
        return GAME_NAME;
    }
}

// A network game that ended for a reason of its own says so instead of goodbye.
void shut_down(Context &ctx, Settings settings, player2_choice player2_seat,
               const std::string &last_words)
{
    release_pointer();
    // A code copied for a chat stays on offer until the game's window goes.
    stop_clipboard();
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    if (!ended_by_signal) {
        if (last_words.empty())
            allegro_message(GOODBYE, GAME_NAME);
        else
            allegro_message("%s\n", last_words.c_str());
    }
    unload_game_datafiles(ctx.data);
    release_voice(ctx.adjust_voice);
    allegro_exit();
    settings.use_texturing = ctx.texturing;
    settings.use_mipmapping = ctx.mipmapping;
    settings.player2_computer = player2_seat;
    // The game itself ran well, so the exit code stays 0; the player is still told.
    if (!write_settings_file(CONFIG_FILE, settings))
        std::fprintf(stderr, "rovodoruvo: the settings were not saved: cannot write %s: %s\n",
                     CONFIG_FILE, std::strerror(errno));
}

} // namespace

void start_libraries(Context &ctx, const Settings &settings, const char *caption)
{
    close_flag = &ctx.closing;
    // Without an X display Allegro cannot start, and any further call of it would crash.
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0)
        throw init_error("Error initialising Allegro.\n\n", allegro_error);
    // Allegro has opened the display and left Xlib's own handler in place, which would
    // hang the game if the server went away.
    XSetIOErrorHandler(x_connection_lost);
    end_in_order_on_signals();
    // Without a callback Allegro ignores the window's close button.
    set_close_button_callback(request_close);
    install_allegro_gl();
    if (install_keyboard() != 0)
        throw init_error("Error installing keyboard.\n\n", allegro_error);
    install_timer();
    if (install_mouse() < 0)
        throw init_error("Error installing mouse.\n\n", allegro_error);
    watch_keyboard_and_mouse();
    ctx.read_input = read_keyboard_and_mouse;
    ctx.ask_clipboard = [] { return ask_selection(SELECTION_CLIPBOARD); };
    ctx.ask_primary = [] { return ask_selection(SELECTION_PRIMARY); };
    ctx.pasted = selection_answer;
    ctx.copy_to_clipboard = copy_to_clipboard;
    if (settings.sound)
        install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, "");
    open_graphics_mode(settings, caption);
}

void init_glut()
{
    int argc = 1;
    char name[] = "rovodoruvo";
    char *argv[] = {name, nullptr};
    glutInit(&argc, argv);
}

void start_game_clock(Context &ctx)
{
    LOCK_FUNCTION(add_tick);
    install_param_int_ex(add_tick, &ctx.ticks, BPS_TO_TIMER(GAME_SPEED));
}

int run_game(const LaunchOptions &options)
{
    Settings settings;
    read_settings_file(CONFIG_FILE, settings);
    Context ctx;
    ctx.texturing = settings.use_texturing;
    ctx.mipmapping = settings.use_mipmapping;

    try {
        start_libraries(ctx, settings, caption_of(options));
    } catch (const init_error &error) {
        return start_up_failed(error);
    }
    // A host's router takes seconds to answer: it is asked while the game loads, and the
    // mapping is removed when hosting ends.
    Network network;
    try {
        network = start_network(options);
    } catch (const init_error &error) {
        return start_up_failed(error);
    }
    // On a desktop the loops then flip at the display's rate instead of burning a core.
    set_swap_interval(1);
    srand(time(nullptr));
    setup(ctx);
    prepare_rendering();
    try {
        load_game_datafiles(ctx.data);
    } catch (const init_error &error) {
        // The files loaded before the damaged or missing one go with the game.
        unload_game_datafiles(ctx.data);
        return start_up_failed(error);
    }

    // The reader took only one of the choices' numbers.
    player2_choice player2_seat = static_cast<player2_choice>(settings.player2_computer);
    const std::string last_words = play(ctx, options, network, player2_seat);
    network.close();
    shut_down(ctx, settings, player2_seat, last_words);
    return last_words.empty() ? 0 : 1;
}
