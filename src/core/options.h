// The command line: the hot-seat game, hosting or joining a game over the network, or the usage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

const int DEFAULT_PORT = 4977;   // the UDP port a host listens on unless told otherwise
const int STUN_PORT = 3478;      // a STUN server's UDP port unless told otherwise

// A public STUN server, which tells a game the address and port its router shows it by.
struct StunServer {
    std::string name;   // a host name or an IPv4 address
    int port = STUN_PORT;
};

// The STUN servers asked unless --stun or --no-stun says otherwise.
std::vector<StunServer> default_stun_servers();

enum launch_mode {
    LAUNCH_HOT_SEAT,   // no option: two players at this keyboard
    LAUNCH_HOST,       // --host: player 1 here, player 2 joins over the network
    LAUNCH_JOIN,       // --join: player 2 here, joining a host
    LAUNCH_HELP,       // --help: the usage on standard output
    LAUNCH_BAD         // anything else: the problem, if any, and the usage on standard error
};

struct LaunchOptions {
    launch_mode mode = LAUNCH_HOT_SEAT;
    std::string address;      // the host to join: a host name, an IPv4 address or an IPv6
                              // one (without brackets); by an invite code without an IPv4
                              // route, the code's IPv6 address
    std::string code_problem; // what is wrong with the address read as an invite code, when it
                              // looked like one: said too if no host goes by that name
    int port = DEFAULT_PORT;  // the host's UDP port, 1..65535
    bool with_code = false;   // joined by an invite code, whose secret follows
    uint64_t invite_secret = 0;
    // The host's IPv6 address (without brackets) and port there, when its invite code
    // carries them: the guest tries them beside the IPv4 route. Empty and 0 otherwise.
    std::string invite_ipv6;
    int invite_ipv6_port = 0;
    bool reply_needed = false;// the code says the host's router opens nothing: the guest
                              // answers with a reply code and both games open their routers
    bool use_router = true;   // a host asks its router to let player 2 in (--no-upnp: not)
    // Asked for this machine's outside address, in this order (--stun, --no-stun).
    std::vector<StunServer> stun_servers = default_stun_servers();
    bool open_join = false;   // --join-screen: the game opens at the Join screen
    std::string problem;      // why the command line cannot be followed, beyond the usage
};

extern const char *const USAGE;

LaunchOptions parse_options(int argc, const char *const argv[]);

// Reads the host to join as --join TEXT reads it, into address, port and code: an invite
// code of either length when it reads as one, else a host's name or IPv4 address with an
// optional :PORT, an IPv6 address in brackets with an optional :PORT ([2001:db8::10]:4977),
// or a bare IPv6 address (no port: its colons are its own). False, with the problem when
// there is one to tell, when it is none of these.
bool read_join_text(const std::string &text, LaunchOptions &options);

// What a guest is told when no host goes by the name it was given; a name that was tried as
// an invite code first (code_problem not empty) says what is wrong with it as a code too.
std::string host_not_found_text(const std::string &name, const std::string &code_problem);
