// The command line: the hot-seat game, hosting or joining a game over the network, or the usage.
#pragma once

#include <cstdint>
#include <string>

const int DEFAULT_PORT = 4977;   // the UDP port a host listens on unless told otherwise

enum launch_mode {
    LAUNCH_HOT_SEAT,   // no option: two players at this keyboard
    LAUNCH_HOST,       // --host: player 1 here, player 2 joins over the network
    LAUNCH_JOIN,       // --join: player 2 here, joining a host
    LAUNCH_HELP,       // --help: the usage on standard output
    LAUNCH_BAD         // anything else: the problem, if any, and the usage on standard error
};

struct LaunchOptions {
    launch_mode mode = LAUNCH_HOT_SEAT;
    std::string address;      // the host to join: a host name or an IPv4 address
    std::string code_problem; // what is wrong with the address read as an invite code, when it
                              // looked like one: said too if no host goes by that name
    int port = DEFAULT_PORT;  // the host's UDP port, 1..65535
    bool with_code = false;   // joined by an invite code, whose secret follows
    uint64_t invite_secret = 0;
    bool use_router = true;   // a host asks its router to let player 2 in (--no-upnp: not)
    std::string problem;      // why the command line cannot be followed, beyond the usage
};

extern const char *const USAGE;

LaunchOptions parse_options(int argc, const char *const argv[]);

// What a guest is told when no host goes by the name it was given; a name that was tried as
// an invite code first (code_problem not empty) says what is wrong with it as a code too.
std::string host_not_found_text(const std::string &name, const std::string &code_problem);
