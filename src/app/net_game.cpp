// A game over the network: the host's menu and its status line, the guest's knock and
// waiting screens, and the matches between them (net_match.cpp).
#include "net_game.h"

#include "link.h"
#include "menu.h"
#include "misc.h"
#include "net_match.h"
#include "notice.h"
#include "options.h"
#include "router.h"

#include <chrono>
#include <memory>

namespace {

// A guest gives up knocking at a host that does not answer after this long.
const auto CONNECT_PATIENCE = std::chrono::seconds(8);

void play_match_with(Context &ctx, NetLink &link, menu_choice choice, uint16_t match,
                     const Scene &scene)
{
    const Stage stage = make_stage(ctx, scene);
    NetMatch net_match(link, match, stage);
    bool quit = false;
    play_match(choice, scene.player1.score, scene.player2.score, quit, net_match.phases());
}

// ESC pressed on a waiting screen since it began, or the window's close button; the
// keyboard and the mouse are read for the frame.
bool esc_on_wait(Context &ctx)
{
    read_frame_input(ctx);
    return ctx.closing || ctx.input.pressed(KEY_ESC);
}

// The host's status line: who has joined, or whom it waits for (and how to reach it, when
// its router was asked) and what last happened.
std::string host_status(NetLink &link, const PortMapping *router, std::string &news)
{
    const std::string fresh = link.take_news();
    if (!fresh.empty())
        news = fresh;
    if (link.state() == LINK_PLAYING) {
        news.clear();
        return "player 2 has joined from " + link.peer_address();
    }
    if (link.state() == LINK_AWAY)
        return "player 2's connection was lost - waiting for it: " +
               std::to_string(link.seconds_to_return()) + " s";
    const std::string waiting = router ? router_status_line(router->report())
                                       : "waiting for player 2 on port " + std::to_string(link.port);
    return news.empty() ? waiting : news + " - " + waiting;
}

// A match chosen before anyone joined waits for a guest; ESC goes back to the menu.
bool wait_for_guest(Context &ctx, NetLink &link, const PortMapping *router, std::string &news)
{
    Notice notice;
    begin_screen(ctx);
    while (link.state() != LINK_PLAYING) {
        if (esc_on_wait(ctx))
            return false;
        notice.draw(ctx, host_status(link, router, news), "ESC returns to the menu");
    }
    return true;
}

void host_game(Context &ctx, NetLink &link, const PortMapping *router, const Scene &scene)
{
    std::string news;
    TextLine status;
    uint16_t matches = 0;
    for (;;) {
        // Player 2 is the guest, whatever config.txt says of this keyboard's games.
        player2_choice guest = PLAYER2_PERSON;
        const menu_choice choice =
            menu(ctx, guest, [&] { return status.show(ctx, host_status(link, router, news)); });
        if (choice == CHOICE_EXIT)
            return;
        if (!wait_for_guest(ctx, link, router, news))
            continue;
        ++matches;
        Message match;
        match.type = MSG_MATCH;
        match.choice = static_cast<uint8_t>(choice);
        match.match = matches;
        link.send(match);
        play_match_with(ctx, link, choice, matches, scene);
    }
}

// Why the guest's link closed. A name that no host goes by, and that was tried as an invite
// code first, is told with what is wrong with it as a code: the player may have meant either.
std::string guest_problem(const NetLink &link, const LaunchOptions &options)
{
    const std::string problem = link.problem();
    if (problem == host_not_found_text(options.address, ""))
        return host_not_found_text(options.address, options.code_problem);
    return problem;
}

// The guest until it leaves with ESC (nothing to say) or loses the host (why).
std::string guest_game(Context &ctx, NetLink &link, const LaunchOptions &options,
                       const Scene &scene)
{
    Notice notice;
    begin_screen(ctx);
    const std::string host = options.address + ":" + std::to_string(options.port);
    const auto give_up = std::chrono::steady_clock::now() + CONNECT_PATIENCE;
    while (link.state() == LINK_CONNECTING) {
        if (esc_on_wait(ctx))
            return "";
        if (std::chrono::steady_clock::now() > give_up)
            return "Cannot reach the host " + host;
        notice.draw(ctx, "Connecting to " + host, "ESC leaves");
    }
    for (;;) {
        Message message;
        // Whatever the host sent before its next match belongs to the last one.
        while (link.receive(message) && message.type != MSG_MATCH) {
        }
        const link_state state = link.state();
        if (message.type == MSG_MATCH && (state == LINK_PLAYING || state == LINK_AWAY)) {
            link.send(message);   // the answer: all that follows is this match's
            play_match_with(ctx, link, static_cast<menu_choice>(message.choice), message.match,
                            scene);
            begin_screen(ctx);
            continue;
        }
        if (state != LINK_PLAYING && state != LINK_AWAY)
            return guest_problem(link, options);
        if (esc_on_wait(ctx))
            return "";
        if (state == LINK_AWAY)
            notice.draw(ctx, "Player 1's connection was lost",
                        "Waiting for it: " + std::to_string(link.seconds_to_return()) + " s - ESC leaves");
        else
            notice.draw(ctx, "Waiting for player 1 to choose a match", "ESC leaves");
    }
}

} // namespace

Network start_network(const LaunchOptions &options)
{
    Network network;
    if (options.mode != LAUNCH_HOST && options.mode != LAUNCH_JOIN)
        return network;
    network.library = std::make_unique<NetLibrary>();
    if (options.mode == LAUNCH_JOIN) {
        Invitation invitation;
        invitation.with_code = options.with_code;
        invitation.secret = options.invite_secret;
        network.link = NetLink::join(options.address, options.port, invitation);
        return network;
    }
    network.link = NetLink::host(options.port);
    if (options.use_router)
        network.router = std::make_unique<PortMapping>(network.link->port, network.link->invite_secret);
    return network;
}

std::string play_network(Context &ctx, const LaunchOptions &options, const Network &network,
                         const Scene &scene)
{
    NetLink &link = *network.link;
    if (link.is_host) {
        host_game(ctx, link, network.router.get(), scene);
        return "";
    }
    return guest_game(ctx, link, options, scene);
}
