// The network screen's choices played out: a host started as --host starts one, a guest
// as --join does, each in a window captioned with its player's number.
#include "network_menu.h"

#include "display.h"
#include "net_game.h"
#include "network_screens.h"
#include "options.h"
#include "text_field.h"

#include <string>

namespace {

// The window's caption names this machine's player while a network game is on.
class Caption {
public:
    explicit Caption(const char *caption) { set_caption(caption); }
    ~Caption() { set_caption(GAME_NAME); }
    Caption(const Caption &) = delete;
    Caption &operator=(const Caption &) = delete;
};

// An error that stopped the network from starting, in one piece of words for a screen.
std::string in_words(const init_error &error)
{
    return error.first + error.second;
}

// Hosts until the player leaves the hosting screen or the host's menu; what went wrong in
// starting, or nothing.
std::string host_from_menu(Context &ctx, const Scene &scene, const LaunchOptions &launch)
{
    LaunchOptions options;
    options.mode = LAUNCH_HOST;
    options.stun_servers = launch.stun_servers;
    Network network;
    try {
        network = start_network(options);
    } catch (const init_error &error) {
        return in_words(error);
    }
    const Caption caption("Rovodoruvo - player 1");
    play_network(ctx, options, network, scene);
    return "";
}

// One attempt at joining the host the field names; why it ended, or nothing when the
// player left.
std::string join_once(Context &ctx, const Scene &scene, const LaunchOptions &launch,
                      const std::string &text)
{
    LaunchOptions options;
    options.stun_servers = launch.stun_servers;
    if (!read_join_text(text, options))
        return options.problem.empty()
                   ? text + " is neither an invite code nor the name or address of a host."
                   : options.problem;
    options.mode = LAUNCH_JOIN;
    Network network;
    try {
        network = start_network(options);
    } catch (const init_error &error) {
        return in_words(error);
    }
    const Caption caption("Rovodoruvo - player 2");
    return play_network(ctx, options, network, scene);
}

// The Join screen and the attempts made from it, until ESC; each attempt that ends comes
// back to the field, its text kept and the reason under it.
void join_from_menu(Context &ctx, const Scene &scene, const LaunchOptions &launch)
{
    TextField field(JOIN_FIELD_LIMIT);
    std::string reason;
    while (join_screen(ctx, field, reason)) {
        // The field comes back with the attempt's reason, not with a note or a paste from
        // before it.
        field.note.clear();
        field.paste_waiting = 0;
        reason = join_once(ctx, scene, launch, field.text);
        if (ctx.closing)
            return;
    }
}

} // namespace

void play_network_from_menu(Context &ctx, const Scene &scene, const LaunchOptions &launch,
                            bool straight_to_join)
{
    std::string problem;
    bool joining = straight_to_join;
    for (;;) {
        const network_choice choice = joining ? NETWORK_JOIN : network_screen(ctx, problem);
        joining = false;
        problem.clear();
        if (choice == NETWORK_BACK || ctx.closing)
            return;
        if (choice == NETWORK_HOST)
            problem = host_from_menu(ctx, scene, launch);
        else
            join_from_menu(ctx, scene, launch);
    }
}
