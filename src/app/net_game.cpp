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
#include "text_field.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// A guest gives up knocking at a host that does not answer after this long.
const auto CONNECT_PATIENCE = std::chrono::seconds(8);
// The reply code's field takes a code (26 characters with its dashes, 57 with the guest's
// IPv6 address) with room for a stray dash or two.
const std::size_t REPLY_FIELD_LIMIT = 60;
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
    bool punching = false;       // a reply code was taken: the punch is under way
    std::chrono::steady_clock::time_point punched_at;
    std::string announced;       // the last line the STUN servers' answer made the host print
    int moves = 0;               // the outside port's moves that the host has told of
    uint32_t joined = 0;         // the session whose guest's coming was last told
};

// The keys of the reply code's field, in the frame's reading: typing, Backspace, Ctrl+V and
// the middle button paste, Enter takes the code and starts the punch towards it.
void take_reply_keys(Context &ctx, NetLink &link, HostWatch &watch)
{
    const Input &input = ctx.input;
    if (edit_field(ctx, watch.reply))
        watch.reply_problem.clear();
    if (!input.pressed(KEY_ENTER) && !input.pressed(KEY_ENTER_PAD))
        return;
    watch.reply.note.clear();
    ReplyAddress guest;
    const invite_problem problem = decode_reply(watch.reply.text, guest);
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

// The status line that asks for the reply code, the field first so that what is typed is
// always in sight, then the code's own words or what was wrong with the last reply code;
// and how the punch goes once it is taken.
std::string reply_status(Context &ctx, NetLink &link, HostWatch &watch, const std::string &code_line)
{
    if (watch.punching && std::chrono::steady_clock::now() - watch.punched_at > PUNCH_PATIENCE) {
        watch.punching = false;
        watch.reply_problem = PUNCH_FAILED_TEXT;
        say(PUNCH_FAILED_TEXT);
    }
    if (watch.punching)
        return "reply code " + watch.reply.text + " taken - reaching player 2";
    take_reply_keys(ctx, link, watch);
    const std::string &words = !watch.reply.note.empty()      ? watch.reply.note
                               : !watch.reply_problem.empty() ? watch.reply_problem
                                                              : code_line;
    return "reply code: " + watch.reply.text + "_ - " + words;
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

// The host's status line: who has joined, or whom it waits for (and how to reach it, from
// its router's and the STUN servers' answers) and what last happened. While the invite code
// asks for a reply code, what the player types in the host's window goes into it.
std::string host_status(Context &ctx, NetLink &link, const PortMapping *router, HostWatch &watch)
{
    const std::string fresh = link.take_news();
    if (!fresh.empty())
        watch.news = fresh;
    if (link.state() == LINK_PLAYING) {
        // A guest that comes after this one has a reply code of its own.
        watch.news.clear();
        watch.punching = false;
        watch.reply = TextField(REPLY_FIELD_LIMIT);
        watch.reply_problem.clear();
        const std::string way = way_in(link, router);
        const std::string joined = "player 2 has joined from " + link.peer_address() + way;
        // The way over the internet is told on standard output too, once a guest.
        if (!way.empty() && watch.joined != link.session()) {
            say("P" + joined.substr(1));
            watch.joined = link.session();
        }
        return joined;
    }
    if (link.state() == LINK_AWAY)
        return "player 2's connection was lost - waiting for it: " +
               std::to_string(link.seconds_to_return()) + " s";
    const RouterReport report = router ? router->report() : RouterReport();
    const StunReport stun = link.stun_report();
    const HostReach reach = host_reach(router ? &report : nullptr, stun, link.port,
                                       link.invite_secret, link.own_ipv6());
    // The router forgot the mapping and made another: the code given out names a dead port.
    // Short, for the code itself must stay on the status line after it.
    if (stun.moves != watch.moves && reach.reply_wanted) {
        watch.news = "the router gave a new port: new invite code";
        say("The router gave this game a new port: the invite code below replaces the last one");
    }
    watch.moves = stun.moves;
    if (!reach.announcement.empty() && reach.announcement != watch.announced) {
        say(reach.announcement);
        watch.announced = reach.announcement;
    }
    const std::string waiting =
        reach.reply_wanted ? reply_status(ctx, link, watch, reach.status) : reach.status;
    return watch.news.empty() ? waiting : watch.news + " - " + waiting;
}

// A match chosen before anyone joined waits for a guest; ESC goes back to the menu.
bool wait_for_guest(Context &ctx, NetLink &link, const PortMapping *router, HostWatch &watch)
{
    Notice notice;
    begin_screen(ctx);
    while (link.state() != LINK_PLAYING) {
        if (esc_on_wait(ctx))
            return false;
        notice.draw(ctx, host_status(ctx, link, router, watch), "ESC returns to the menu");
    }
    return true;
}

void host_game(Context &ctx, NetLink &link, const PortMapping *router, const Scene &scene)
{
    HostWatch watch;
    TextLine status;
    uint16_t matches = 0;
    for (;;) {
        // Player 2 is the guest, whatever config.txt says of this keyboard's games.
        player2_choice guest = PLAYER2_PERSON;
        const menu_choice choice =
            menu(ctx, guest, [&] { return status.show(ctx, host_status(ctx, link, router, watch)); });
        if (choice == CHOICE_EXIT)
            return;
        // The host's own menu has no other network game to offer: its item shows the
        // invite code again, for reading out or copying.
        if (choice == CHOICE_NETWORK) {
            invite_screen(ctx, [&] { return invite_view(link, router); }, "ESC returns to the menu");
            continue;
        }
        if (!wait_for_guest(ctx, link, router, watch))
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
// False when the player left with ESC.
bool reply_and_wait(Context &ctx, NetLink &link)
{
    Notice notice;
    begin_screen(ctx);
    std::string told;
    std::string news;   // what went wrong with the punch, if anything
    while (link.state() == LINK_CONNECTING) {
        if (esc_on_wait(ctx))
            return false;
        const std::string fresh = link.take_news();
        if (!fresh.empty())
            news = fresh;
        const ReplyAddress address = link.reply_address();
        const StunReport report = link.stun_report();
        if (address.port == 0 && address.local_port == 0 && !address.has_ipv6) {
            notice.draw(ctx, "Learning this machine's address on the internet", "ESC leaves");
            continue;
        }
        const std::string code = encode_reply(address);
        if (told != code) {
            say("Reply code: " + code + "  (player 1 types it into the host's window)");
            told = code;
        }
        // The router forgot this game's mapping and made another: the code told before is dead.
        const std::string typed = report.moves > 0 ? "The router gave this game a new port: player 1 "
                                                     "types this new code - ESC leaves"
                                                   : "Player 1 types it into the host's window - ESC leaves";
        notice.draw(ctx, "Reply code: " + code, news.empty() ? typed : news + " - ESC leaves");
    }
    return true;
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

InviteView invite_view(const NetLink &link, const PortMapping *router)
{
    InviteView view;
    const RouterReport report = router ? router->report() : RouterReport();
    const HostReach reach = host_reach(router ? &report : nullptr, link.stun_report(), link.port,
                                       link.invite_secret, link.own_ipv6());
    if (reach.code.empty())
        view.waiting = reach.status;
    else
        view.code = reach.code;
    view.reply_wanted = reach.reply_wanted;
    return view;
}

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
