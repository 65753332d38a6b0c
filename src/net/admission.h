// Who may take player 2's seat: the knocks that wait to greet the host, what the host
// answers a greeting, and what a guest makes of the host's answer.
#pragma once

#include "net_protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct _ENetPeer;

// A connection that has not greeted the host within this long is dropped, ENet's clock ms.
const uint32_t GREETING_LIMIT_MS = 2000;

enum greeting_verdict {
    GREETING_FOREIGN,   // not this game's greeting: dropped without a word
    GREETING_WELCOME,   // the guest takes player 2's seat
    GREETING_REFUSED    // this game's greeting, but refused for the reason given
};

struct GreetingAnswer {
    greeting_verdict verdict;
    refusal_reason reason;   // when refused
    std::string news;        // what the host's player is told of it, or nothing
};

// The host's answer to the first packet of a knock, given whether a guest already plays.
GreetingAnswer answer_greeting(const uint8_t *data, std::size_t size, bool seat_taken);

// The guest's reading of the host's answer to its greeting (WELCOME or REFUSED): empty
// when it may play, else what its player is told.
std::string welcome_problem(const Message &answer, uint16_t own_version);

// The knocks that have connected and have yet to greet, each given GREETING_LIMIT_MS,
// whoever else is playing or knocking.
class Knocks {
public:
    void add(_ENetPeer *peer, uint32_t now);
    // Takes a knock off the list; false when it was not on it.
    bool forget(_ENetPeer *peer);
    // The knocks that have waited their time, taken off the list.
    std::vector<_ENetPeer *> expired(uint32_t now);

private:
    struct Pending {
        _ENetPeer *peer;
        uint32_t since;   // ENet's clock when it connected, ms
    };
    std::vector<Pending> pending_;
};
