// This machine's address and port as its router shows them to the internet, asked of
// public STUN servers through the game's own UDP socket: the port they see is the one the
// other player's packets must be sent to. The link's thread sends the requests and hands
// over every datagram it receives; the servers' names are looked up on threads of their own.
#pragma once

#include "address.h"
#include "lookup.h"
#include "options.h"

#include <stun/stunagent.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// What became of the socket's TTL around a datagram sent at a low one.
enum ttl_trouble {
    TTL_FINE,         // as asked, and set back (to what it was, or to the system's default)
    TTL_NOT_LOWERED,  // the system would not lower it: the datagram was not sent
    TTL_LEFT_LOW      // sent, but neither the old TTL nor the default could be set back: the
                      // game's own traffic may now die a router or two away
};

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
    int moves = 0;       // how often a later answer showed another address or port than the
                         // one before: the router forgot the mapping and made a new one
    ttl_trouble ttl = TTL_FINE;   // the worst the system did to the TTL probes' TTL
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

// While the game keeps its outside address, the server that told it is asked again this
// often, ms: routers forget an idle UDP mapping after half a minute or a few minutes, and
// ICE keeps its own candidates alive at this pace.
const uint32_t STUN_KEEPALIVE_MS = 15000;

// Sends a datagram from the socket at this TTL (hop limit for IPv6; 0: the system's own),
// then sets it back. The socket is the game's port's (an IPv4 or a dual-stack one): a
// datagram of the game's that is not ENet's own. An IPv4 socket sends nothing to an IPv6
// endpoint (TTL_FINE: its TTL was never touched).
ttl_trouble send_datagram(int socket, const Endpoint &to, const uint8_t *data,
                          std::size_t size, int ttl = 0);

class StunProbe {
public:
    // Starts looking the servers up; the clock starts at now (ENet's, ms). Throws
    // init_error when a lookup's thread cannot be started.
    StunProbe(const std::vector<StunServer> &servers, uint32_t now,
              uint32_t keepalive_ms = STUN_KEEPALIVE_MS);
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
    // Once the address is found, and while this is on, the server that saw it first is asked
    // again every keepalive_ms: the asking keeps the router's mapping alive, and an answer
    // with another address or port moves the report.
    void keep_alive(bool on) { keeping_ = on; }
    // The next step asks that server at once, while keep_alive is on: a punch is going out.
    void ask_now() { ask_now_ = true; }

private:
    struct Asked;
    struct Request;
    void settle(uint32_t now);
    void keep_asking(int socket, uint32_t now);
    void hear_again(StunMessage &message);

    StunAgent agent_;
    std::vector<std::unique_ptr<Asked>> asked_;
    uint32_t started_;
    StunReport report_;
    const uint32_t keepalive_ms_;
    bool keeping_ = false;
    bool ask_now_ = false;
    Asked *keeper_ = nullptr;        // the server asked again, once the address is found
    std::unique_ptr<Request> again_;          // its latest request, while it goes unanswered
    uint32_t asked_again_at_ = 0;    // when that request was made (or the address found), ms
};
