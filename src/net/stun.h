// This machine's address and port as its router shows them to the internet, asked of
// public STUN servers through the game's own UDP socket: the port they see is the one the
// other player's packets must be sent to. The link's thread sends the requests and hands
// over every datagram it receives; the servers' names are looked up on threads of their own.
#pragma once

#include "lookup.h"
#include "options.h"

#include <stun/stunagent.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum stun_state {
    STUN_ASKING,     // names being looked up, or requests waiting for answers
    STUN_FOUND,      // the servers saw one outside address and port
    STUN_SYMMETRIC,  // two servers saw two different ones: the router gives every
                     // destination a port of its own, so none can be told to the other player
    STUN_UNKNOWN     // no server answered in time, or none was to be asked
};

// What the servers said, as plain data.
struct StunReport {
    stun_state state = STUN_ASKING;
    uint32_t ip = 0;     // once found: the outside IPv4 address, host order
    uint16_t port = 0;   // and the outside UDP port
    int reach_ttl = 0;   // the smallest TTL (1..STUN_PROBE_TTLS) whose request was answered,
                         // or 0: how many routers a packet needs to pass to leave home
};

// All the asking ends within this long, ms.
const uint32_t STUN_LIMIT_MS = 3000;
// A request not answered within this long is sent again, ms.
const uint32_t STUN_RESEND_MS = 400;
// Two servers that answer are enough to tell a symmetric router from one that keeps its port.
const std::size_t STUN_ANSWERS_WANTED = 2;
// Requests at TTL 1, 2 .. this one tell how far away the first router that is not this
// home's own lies.
const int STUN_PROBE_TTLS = 3;

// Sends a datagram from the socket at this TTL (0: the system's own), then sets the TTL back.
// The socket is ENet's: a datagram of the game's that is not ENet's own.
bool send_datagram(int socket, uint32_t ip, uint16_t port, const uint8_t *data, std::size_t size,
                   int ttl = 0);

class StunProbe {
public:
    // Starts looking the servers up; the clock starts at now (ENet's, ms). Throws
    // init_error when a lookup's thread cannot be started.
    StunProbe(const std::vector<StunServer> &servers, uint32_t now);
    ~StunProbe();
    StunProbe(const StunProbe &) = delete;
    StunProbe &operator=(const StunProbe &) = delete;

    // Sends the requests that are due from the socket, and settles the report when the time
    // is up. From the link's thread, between services.
    void step(int socket, uint32_t now);
    // A datagram that reached the socket: true when it was a STUN server's, which the game
    // swallows.
    bool hear(uint32_t from_ip, uint16_t from_port, const uint8_t *data, std::size_t size);
    const StunReport &report() const { return report_; }

private:
    struct Asked;
    void settle(uint32_t now);

    StunAgent agent_;
    std::vector<std::unique_ptr<Asked>> asked_;
    uint32_t started_;
    StunReport report_;
};
