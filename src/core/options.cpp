// The command line read into what the game is asked to be.
#include "options.h"

#include "invite.h"

#include <cstring>

const char *const USAGE =
    "usage: rovodoruvo [STUN]           two players at this keyboard; the menu's Network\n"
    "                                   game hosts or joins\n"
    "       rovodoruvo --host [--port N] [--no-upnp] [STUN]\n"
    "                                   host a game over the network on UDP port N (4977);\n"
    "                                   the router is asked to let player 2 in and an invite\n"
    "                                   code is shown, unless --no-upnp\n"
    "       rovodoruvo --join CODE [--no-upnp] [STUN]\n"
    "                                   join a host by the invite code it shows; where it\n"
    "                                   asks for a reply code, the router is asked to let\n"
    "                                   player 1 in, unless --no-upnp\n"
    "       rovodoruvo --join ADDRESS[:PORT]\n"
    "                                   join a host by name or IPv4 address; an IPv6\n"
    "                                   address as [ADDRESS]:PORT, [ADDRESS] or ADDRESS\n"
    "       rovodoruvo --join-screen [STUN]\n"
    "                                   open the Join screen, to type or paste the host\n"
    "       rovodoruvo --help           this text\n"
    "STUN:  --stun HOST[:PORT]          ask this STUN server (port 3478) for the outside\n"
    "                                   address instead of the default ones; may be repeated\n"
    "       --no-stun                   ask no STUN server\n";

std::vector<StunServer> default_stun_servers()
{
    return {{"stun.l.google.com", 19302}, {"stun.cloudflare.com", 3478}};
}

namespace {

// A port as the player writes it: decimal digits only, 1 to 65535.
bool read_port(const std::string &text, int &port)
{
    if (text.empty() || text.size() > 5)
        return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

// Host names and dotted IPv4 addresses use letters, digits, dots and hyphens only.
bool host_name_like(const std::string &text)
{
    if (text.empty() || text.size() > 253)
        return false;
    for (const char c : text)
        if (!(c == '.' || c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
              (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

const char *const PORT_RANGE_TEXT = "A port is a number from 1 to 65535";

// The port after a host, with the problem when it is no port.
bool read_host_port(const std::string &text, LaunchOptions &options)
{
    if (read_port(text, options.port))
        return true;
    options.problem = PORT_RANGE_TEXT;
    return false;
}

// An IPv6 address in brackets, with an optional :PORT after them.
bool read_bracketed_host(const std::string &text, LaunchOptions &options)
{
    const std::string::size_type close = text.find(']');
    const std::string after = close == std::string::npos ? "" : text.substr(close + 1);
    if (close == std::string::npos || (!after.empty() && after[0] != ':')) {
        options.problem = "An IPv6 address is joined as [ADDRESS]:PORT or [ADDRESS]";
        return false;
    }
    options.address = text.substr(1, close - 1);
    Ipv6Bytes bytes{};
    if (!read_ipv6(options.address, bytes)) {
        options.problem = text.substr(0, close + 1) + " is not an IPv6 address";
        return false;
    }
    return after.empty() || read_host_port(after.substr(1), options);
}

// A name or an address: an IPv6 address in brackets or bare (it has several colons, so a
// port cannot follow it), or a name or IPv4 address with an optional :PORT.
bool read_host(const std::string &text, LaunchOptions &options)
{
    if (!text.empty() && text[0] == '[')
        return read_bracketed_host(text, options);
    const std::string::size_type colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
        options.address = text;
        Ipv6Bytes bytes{};
        if (read_ipv6(text, bytes))
            return true;
        options.problem = text + " is not an IPv6 address";
        return false;
    }
    if (colon == std::string::npos) {
        options.address = text;
        return host_name_like(text);
    }
    options.address = text.substr(0, colon);
    return host_name_like(options.address) && read_host_port(text.substr(colon + 1), options);
}

// The host's routes and secret as its code gives them. A host without an IPv4 route is
// joined at its IPv6 address alone.
void take_invite(const InviteAddress &invite, LaunchOptions &options)
{
    options.with_code = true;
    options.invite_secret = invite.secret;
    options.reply_needed = invite.reply_needed;
    options.address = ipv4_text(invite.ip);
    options.port = invite.port;
    if (!invite.has_ipv6)
        return;
    options.invite_ipv6 = ip_text(IpAddress::ipv6(invite.ipv6));
    options.invite_ipv6_port = invite.ipv6_port;
    if (invite.ip == 0) {
        options.address = options.invite_ipv6;
        options.port = invite.ipv6_port;
    }
}

} // namespace

// A text is an invite code only when it reads as one, check symbol and all: a host may well
// be called "raspberrypi", eleven letters like a code. Anything else that can be a host's
// name is looked up as one, and one that was meant as a code keeps what is wrong with it,
// to be told if no host answers to it either.
bool read_join_text(const std::string &text, LaunchOptions &options)
{
    InviteAddress invite;
    const invite_problem problem = decode_invite(text, invite);
    if (problem == INVITE_OK) {
        take_invite(invite, options);
        return true;
    }
    if (looks_like_invite(text))
        options.code_problem = invite_problem_text(problem);
    if (read_host(text, options))
        return true;
    if (!options.code_problem.empty())
        options.problem = options.code_problem;
    return false;
}

namespace {

// A STUN server as --stun names it: a host name or address with an optional :PORT.
bool read_stun_server(const std::string &text, StunServer &server)
{
    const std::string::size_type colon = text.find(':');
    server.name = text.substr(0, colon);
    server.port = STUN_PORT;
    return host_name_like(server.name) &&
           (colon == std::string::npos || read_port(text.substr(colon + 1), server.port));
}

LaunchOptions bad(const std::string &problem = "")
{
    LaunchOptions options;
    options.mode = LAUNCH_BAD;
    options.problem = problem;
    return options;
}

} // namespace

LaunchOptions parse_options(int argc, const char *const argv[])
{
    LaunchOptions options;
    bool port_given = false;
    bool stun_given = false, no_stun = false;
    for (int i = 1; i < argc; ++i) {
        const char *const arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (std::strcmp(arg, "--help") == 0) {
            options.mode = LAUNCH_HELP;
            return options;
        }
        if (std::strcmp(arg, "--host") == 0 && options.mode == LAUNCH_HOT_SEAT) {
            options.mode = LAUNCH_HOST;
        } else if (std::strcmp(arg, "--join") == 0 && options.mode == LAUNCH_HOT_SEAT && has_value) {
            options.mode = LAUNCH_JOIN;
            if (!read_join_text(argv[++i], options))
                return bad(options.problem);
        } else if (std::strcmp(arg, "--join-screen") == 0 && options.mode == LAUNCH_HOT_SEAT &&
                   !options.open_join) {
            options.open_join = true;
        } else if (std::strcmp(arg, "--no-upnp") == 0 && options.use_router) {
            options.use_router = false;
        } else if (std::strcmp(arg, "--stun") == 0 && !no_stun && has_value) {
            // The first one given replaces the default servers.
            if (!stun_given)
                options.stun_servers.clear();
            stun_given = true;
            StunServer server;
            if (!read_stun_server(argv[++i], server))
                return bad();
            options.stun_servers.push_back(server);
        } else if (std::strcmp(arg, "--no-stun") == 0 && !stun_given && !no_stun) {
            no_stun = true;
            options.stun_servers.clear();
        } else if (std::strcmp(arg, "--port") == 0 && !port_given && has_value) {
            port_given = true;
            if (!read_port(argv[++i], options.port))
                return bad();
        } else {
            return bad();
        }
    }
    // The port of a guest goes with the address, and only a host, or a guest by a code,
    // has a router to ask.
    const bool router_to_ask = options.mode == LAUNCH_HOST || options.with_code;
    if ((port_given && options.mode != LAUNCH_HOST) || (!options.use_router && !router_to_ask))
        return bad();
    // The Join screen is the game at one keyboard until the player joins from it.
    if (options.open_join && options.mode != LAUNCH_HOT_SEAT)
        return bad();
    return options;
}

std::string host_not_found_text(const std::string &name, const std::string &code_problem)
{
    if (code_problem.empty())
        return "Cannot find the host " + name;
    return name +
           " is neither the name of a host that can be found nor an invite code that can be read.\n" +
           code_problem;
}
