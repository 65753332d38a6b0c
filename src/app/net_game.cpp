// A game over the network: the host's menu and its status line, the guest's knock and
// waiting screens, and the matches between them (net_match.cpp).
#include "net_game.h"

#include "link.h"
#include "menu.h"
#include "misc.h"
#include "net_match.h"
#include "network_screens.h"
#include "notice.h"
#include "options.h"
#include "router.h"
#include "text_field.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// A guest gives up knocking at a host that does not answer after this long.
const auto CONNECT_PATIENCE = std::chrono::seconds(8);
// After the reply code is taken, the guest is in within the host's punch, or the code was
// not the one its game shows (or the routers let nothing through after all).
const auto PUNCH_PATIENCE = std::chrono::milliseconds(HOST_PUNCH_LIMIT_MS);
// What the host does then, on its status line and standard output.
const char *const PUNCH_FAILED_TEXT =
    "Nothing came through from player 2 in 5 s: check the reply code with player 2 and press "
    "Enter again; if it still fails, player 2 hosts, or a router forwards the port";

// A line for scripts and chats, flushed at once.
void say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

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

// What the host keeps while it waits for player 2: the last news, the reply code being
// typed, and the line it last printed.
struct HostWatch {
    std::string news;
    TextField reply{REPLY_FIELD_LIMIT};
    std::string reply_problem;   // why the last reply code was not taken
    std::string problem_of;      // the field's text that reply_problem is about
    bool punching = false;       // a reply code was taken: the punch is under way
    std::chrono::steady_clock::time_point punched_at;
    std::string announced;       // the last line the STUN servers' answer made the host print
    int moves = 0;               // the outside port's moves that the host has told of
    uint32_t joined = 0;         // the session whose guest's coming was last told
};

// What the host knows of its way in from the internet, read once a frame.
struct HostSight {
    const PortMapping *asked = nullptr;   // the router, when it was asked
    RouterReport router;
    StunReport stun;
    HostReach reach;
    bool has_ipv6 = false;
};

// Enter on the hosting screen: the reply code typed is read and the punch towards player
// 2's game starts, or what is wrong with the code stands under the field. While a punch
// is under way, Enter waits for it.
void take_reply(NetLink &link, HostWatch &watch, const std::string &text)
{
    if (watch.punching)
        return;
    watch.problem_of = text;
    ReplyAddress guest;
    const invite_problem problem = decode_reply(text, guest);
    if (problem != INVITE_OK) {
        watch.reply_problem = reply_problem_text(problem);
        return;
    }
    // A guest that no punch can find is told of at once, with what works instead.
    watch.reply_problem = reply_dead_end(guest, link.stun_report(), link.port);
    if (!watch.reply_problem.empty()) {
        say(watch.reply_problem);
        return;
    }
    watch.punching = true;
    watch.punched_at = std::chrono::steady_clock::now();
    link.punch(guest);
}

// How the guest came in, after a space: over IPv6, through the router's mapping, or
// through the punch; nothing for a guest on the host's own network.
std::string way_in(const NetLink &link, const PortMapping *router)
{
    std::string way = route_words(link.route());
    IpAddress guest;
    if (way.empty() && router && router->report().state == ROUTER_MAPPED &&
        read_ip(link.peer_address(), guest) && !unreachable_from_internet(guest))
        way = "through the router's mapping";
    return way.empty() ? way : " " + way;
}

std::string joined_text(const NetLink &link, const PortMapping *router)
{
    return "player 2 has joined from " + link.peer_address() + way_in(link, router);
}

// Each frame of the host's screens: the link's news taken, and what scripts and chats read
// said on standard output (the way a guest came in, a code from the STUN servers' answer,
// a new port, a punch that got nothing through). What the host knows of its way in.
HostSight watch_host(NetLink &link, const PortMapping *router, HostWatch &watch)
{
    const std::string fresh = link.take_news();
    if (!fresh.empty())
        watch.news = fresh;
    HostSight sight;
    sight.asked = router;
    if (router)
        sight.router = router->report();
    sight.stun = link.stun_report();
    sight.has_ipv6 = !link.own_ipv6().ip.empty();
    sight.reach = host_reach(router ? &sight.router : nullptr, sight.stun, link.port,
                             link.invite_secret, link.own_ipv6());
    if (link.state() == LINK_PLAYING) {
        // A guest that comes after this one has a reply code of its own.
        watch.news.clear();
        watch.punching = false;
        watch.reply = TextField(REPLY_FIELD_LIMIT);
        watch.reply_problem.clear();
        // The way over the internet is told on standard output too, once a guest.
        if (!way_in(link, router).empty() && watch.joined != link.session()) {
            const std::string joined = joined_text(link, router);
            say("P" + joined.substr(1));
            watch.joined = link.session();
        }
        return sight;
    }
    if (link.state() == LINK_AWAY)
        return sight;
    // The router forgot the mapping and made another: the code given out names a dead port.
    if (sight.stun.moves != watch.moves && sight.reach.reply_wanted) {
        watch.news = "The router gave this game a new port: the invite code is a new one";
        say("The router gave this game a new port: the invite code below replaces the last one");
    }
    watch.moves = sight.stun.moves;
    if (!sight.reach.announcement.empty() && sight.reach.announcement != watch.announced) {
        say(sight.reach.announcement);
        watch.announced = sight.reach.announcement;
    }
    if (watch.punching && std::chrono::steady_clock::now() - watch.punched_at > PUNCH_PATIENCE) {
        watch.punching = false;
        watch.reply_problem = PUNCH_FAILED_TEXT;
        say(PUNCH_FAILED_TEXT);
    }
    return sight;
}

std::string away_text(const NetLink &link)
{
    return "Player 2's connection was lost - waiting for it: " +
           std::to_string(link.seconds_to_return()) + " s";
}

// The host's menu status line: who has joined, whom it waits for, and what last happened.
// The way in and the reply code's field are the hosting screen's.
std::string host_status(NetLink &link, const PortMapping *router, HostWatch &watch)
{
    watch_host(link, router, watch);
    if (link.state() == LINK_PLAYING)
        return joined_text(link, router);
    if (link.state() == LINK_AWAY)
        return away_text(link);
    const std::string waiting = "waiting for player 2 - Network game shows the hosting screen";
    return watch.news.empty() ? waiting : watch.news + " - " + waiting;
}

std::string router_findings(const RouterReport &router)
{
    const std::string port = std::to_string(router.local_port);
    switch (router.state) {
    case ROUTER_ASKING:
        return "Asking the router to open UDP port " + port + ".";
    case ROUTER_MAPPED:
        return "The router forwards its UDP port " + std::to_string(router.invite.port) +
               " to this game's port " + port + ", by " + protocol_name(router.protocol) + ".";
    default:
        return router_status_line(router);
    }
}

std::string stun_findings(const HostSight &sight)
{
    const StunReport &stun = sight.stun;
    switch (stun.state) {
    case STUN_ASKING:
        return "Asking the STUN servers how the internet sees this game.";
    case STUN_FOUND:
        return "The STUN servers see this game at " + ipv4_text(stun.ip) + ":" +
               std::to_string(stun.port) + ", the same port whoever it talks to.";
    case STUN_SYMMETRIC:
        // Without a code, the host's own words say what works instead.
        return sight.reach.code.empty() ? sight.reach.status
                                        : "The router gives every destination a new port of its own.";
    case STUN_UNKNOWN:
        break;
    }
    return "No STUN server told this game its address on the internet.";
}

// What the router and the STUN servers found, in sentences: the router's answer (which,
// where it opens nothing, says how players on this network join), then, where the router
// opens nothing, the STUN servers'.
std::string findings_text(const HostSight &sight)
{
    const RouterReport &router = sight.router;
    const std::string text = sight.asked ? router_findings(router) : "The router was not asked to open a port.";
    const bool router_opens = sight.asked && (router.state == ROUTER_MAPPED || router.state == ROUTER_ASKING);
    return router_opens ? text : text + " " + stun_findings(sight);
}

// The way player 2's game will come in, from what the router and the STUN servers found.
std::string route_ahead(const HostSight &sight, int port)
{
    const RouterReport &router = sight.router;
    if (sight.asked && router.state == ROUTER_MAPPED)
        return "straight in, through the router's mapping";
    if (sight.asked && router.state == ROUTER_ASKING)
        return "known once the router answers";
    if (sight.reach.reply_wanted && sight.stun.state == STUN_FOUND)
        return sight.has_ipv6 ? "a punch through both routers, or over IPv6, once player 2's reply code is in"
                              : "a punch through both routers, once player 2's reply code is in";
    if (sight.reach.reply_wanted && sight.has_ipv6)
        return "over IPv6, with a punch through both firewalls once player 2's reply code is in";
    // The other side may be the reachable one: a guest whose router maps a port says so.
    if (sight.reach.reply_wanted)
        return "straight to player 2's game through its router's mapping, once player 2's reply code is in";
    if (sight.stun.state == STUN_ASKING)
        return "known once the STUN servers answer";
    if (!sight.asked && sight.stun.state == STUN_UNKNOWN)
        return "direct: player 2 joins with this machine's address and UDP port " + std::to_string(port);
    return "only players on this network can join";
}

// What the hosting screen shows this frame.
HostingView hosting_view(NetLink &link, const PortMapping *router, HostWatch &watch)
{
    const HostSight sight = watch_host(link, router, watch);
    HostingView view;
    view.joined = link.state() == LINK_PLAYING;
    view.code = sight.reach.code;
    view.code_coming = (sight.asked && sight.router.state == ROUTER_ASKING) || sight.stun.state == STUN_ASKING;
    view.reply_wanted = sight.reach.reply_wanted;
    if (watch.punching)
        view.reply_words = "Reply code " + watch.problem_of + " taken - reaching player 2";
    else if (watch.reply.text == watch.problem_of)
        view.reply_words = watch.reply_problem;
    view.findings = findings_text(sight);
    view.route = route_ahead(sight, link.port);
    view.news = watch.news;
    if (link.state() == LINK_AWAY)
        view.waiting = away_text(link);
    return view;
}

// The hosting screen until player 2 is in (true), or the player leaves it (false).
bool host_until_joined(Context &ctx, NetLink &link, const PortMapping *router, HostWatch &watch,
                       const std::string &esc_words)
{
    const auto view = [&] { return hosting_view(link, router, watch); };
    const auto reply = [&](const std::string &text) { take_reply(link, watch, text); };
    return hosting_screen(ctx, watch.reply, view, reply, esc_words) == HOSTING_JOINED;
}

// The hosting screen, then, once player 2 is in, the host's menu and its matches. Without
// player 2, a match chosen or Network game opens the hosting screen again, whose ESC
// returns to the menu.
void host_game(Context &ctx, NetLink &link, const PortMapping *router, const Scene &scene)
{
    HostWatch watch;
    if (!host_until_joined(ctx, link, router, watch, "ESC stops hosting"))
        return;
    uint16_t matches = 0;
    for (;;) {
        // Player 2 is the guest, whatever config.txt says of this keyboard's games.
        player2_choice guest = PLAYER2_PERSON;
        const menu_choice choice = menu(ctx, guest, [&] { return host_status(link, router, watch); });
        if (choice == CHOICE_EXIT)
            return;
        const bool in = link.state() == LINK_PLAYING;
        if (!in && !host_until_joined(ctx, link, router, watch, "ESC returns to the menu"))
            continue;
        // The host's own menu has no other network game to offer.
        if (choice == CHOICE_NETWORK)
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

// The guest whose host's router opens nothing learns its own outside address, tells it as
// the reply code, and waits for the host to take it: the link knocks once the host's punch
// comes through, and says itself why it could not (after GUEST_PUNCH_LIMIT_MS at most).
// The code can be copied, for a chat with player 1. False when the player left with ESC.
bool reply_and_wait(Context &ctx, NetLink &link)
{
    std::string told;
    std::string news;   // what went wrong with the punch, if anything
    return code_wait_screen(ctx, [&] {
        CodeWait wait;
        wait.over = link.state() != LINK_CONNECTING;
        if (wait.over)
            return wait;
        const std::string fresh = link.take_news();
        if (!fresh.empty())
            news = fresh;
        const ReplyAddress address = link.reply_address();
        const StunReport report = link.stun_report();
        if (address.port == 0 && address.local_port == 0 && !address.has_ipv6) {
            wait.first = "Learning this machine's address on the internet";
            wait.second = "ESC leaves";
            return wait;
        }
        wait.code = encode_reply(address);
        if (told != wait.code) {
            say("Reply code: " + wait.code + "  (player 1 types it into the host's window)");
            told = wait.code;
        }
        wait.first = "Reply code: " + wait.code;
        // The router forgot this game's mapping and made another: the code told before is dead.
        const std::string typed = report.moves > 0 ? "The router gave this game a new port: player 1 "
                                                     "types this new code - ESC leaves"
                                                   : "Player 1 types it into the host's window - ESC leaves";
        wait.second = news.empty() ? typed : news + " - ESC leaves";
        return wait;
    });
}

// The host as the player named it, with its port: [2001:db8::10]:4978 for IPv6.
std::string host_text(const LaunchOptions &options)
{
    const bool ipv6 = options.address.find(':') != std::string::npos;
    const std::string port = ":" + std::to_string(options.port);
    return ipv6 ? "[" + options.address + "]" + port : options.address + port;
}

// The guest until it leaves with ESC (nothing to say) or loses the host (why).
std::string guest_game(Context &ctx, NetLink &link, const LaunchOptions &options,
                       const Scene &scene)
{
    Notice notice;
    if (options.reply_needed && !reply_and_wait(ctx, link))
        return "";
    begin_screen(ctx);
    const std::string host = host_text(options);
    const auto give_up = std::chrono::steady_clock::now() + CONNECT_PATIENCE;
    while (link.state() == LINK_CONNECTING) {
        if (esc_on_wait(ctx))
            return "";
        if (std::chrono::steady_clock::now() > give_up)
            return "Cannot reach the host " + host;
        notice.draw(ctx, "Connecting to " + host, "ESC leaves");
    }
    const std::string way = route_words(link.route());
    if (link.state() == LINK_PLAYING && !way.empty())
        say("Joined player 1 at " + link.peer_address() + " " + way);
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
        invitation.reply_needed = options.reply_needed;
        invitation.stun_servers = options.stun_servers;
        invitation.ask_router = options.use_router;
        if (read_ip(options.invite_ipv6, invitation.host_ipv6.ip))
            invitation.host_ipv6.port = static_cast<uint16_t>(options.invite_ipv6_port);
        network.link = NetLink::join(options.address, options.port, invitation);
        return network;
    }
    network.link = NetLink::host(options.port, options.stun_servers);
    if (options.use_router)
        network.router = std::make_unique<PortMapping>(network.link->port, network.link->invite_secret,
                                                       network.link->own_ipv6());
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
