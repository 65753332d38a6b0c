// Who may take player 2's seat: which knocks the host lets ENet answer at all, what it
// answers a greeting and a proof, the knocks that wait to greet, and what a guest makes
// of the host's answer.
//
// A guest knocks (ENet's connect, its 32 bits of data a tag made from a key it holds, or
// this game's magic and version), says HELLO (join, or return to the seat it held), is
// challenged with a nonce, and proves with a MAC over it that it holds the invite code's
// secret or the ticket the host gave it at its first welcome. From the host's own network
// (a private or loopback address) a guest without a code is let in as well, once its MAC
// under the key every copy of the game knows shows that it heard the nonce.
#pragma once

#include "address.h"
#include "net_protocol.h"
#include "proof.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct _ENetPeer;

// A knock that has not finished greeting the host within this long is dropped, ENet's
// clock ms; so is a handshake that ENet itself has not finished.
const uint32_t GREETING_LIMIT_MS = 2000;

// What the host holds that a guest may prove, and the tags of knocks that may prove it.
struct HostKeys {
    ProofKey invite;
    uint32_t invite_tag = 0;
    bool seat_kept = false;   // a guest holds the seat: it plays, or waits to come back
    ProofKey ticket;          // that guest's
    uint32_t ticket_tag = 0;

    // The invite's key is dear to make: the host's link holds it once made.
    HostKeys() = default;
    explicit HostKeys(const ProofKey &invite_key);
    void hold_invite(const ProofKey &invite_key);
    // A new guest takes the seat with this ticket; or nobody holds it any more.
    void keep_seat(const Token &ticket);
    void free_seat();
};

enum knock_verdict {
    KNOCK_DROPPED,   // not answered at all
    KNOCK_PLAIN,     // this game's knock from the host's own network
    KNOCK_TAGGED     // a tag of the invite, or of the kept seat
};

// Whether ENet may answer a knock with this connect data from this address: one that
// carries a tag of the invite or of the kept seat, or this game's knock from the host's own
// network.
knock_verdict knock_admitted(uint32_t data, const IpAddress &source, const HostKeys &keys);

// Of the host's ENet slots, this many are only ever taken by knocks with a tag: however
// many plain knocks its own network sends, the returning guest and the invited friend
// find room.
const std::size_t ROOM_FOR_TAGS = 2;

enum room_verdict {
    ROOM_FREE,       // ENet takes the knock in a free slot
    ROOM_NONE,       // the knock is dropped
    ROOM_TO_MAKE     // the knock that has waited longest without proving anything goes first
};

// Room for an admitted knock, with this many of the host's slots taken.
room_verdict room_for(knock_verdict knock, std::size_t taken, std::size_t slots);

enum greeting_verdict {
    GREETING_FOREIGN,     // not this game's greeting: dropped without a word
    GREETING_CHALLENGE,   // a HELLO to be answered with a challenge
    GREETING_WELCOME,     // the guest takes player 2's seat
    GREETING_RETURN,      // the guest that held the seat is back
    GREETING_REFUSED      // this game's greeting, but refused for the reason given
};

struct GreetingAnswer {
    greeting_verdict verdict;
    refusal_reason reason;   // when refused
    std::string news;        // what the host's player is told of it, or nothing
};

// The host's answer to the first packet of a knock; hello is what it read.
GreetingAnswer answer_hello(const uint8_t *data, std::size_t size, const HostKeys &keys,
                            Message &hello);
// The host's answer to the packet that follows its challenge, from this address.
GreetingAnswer answer_proof(const uint8_t *data, std::size_t size, const Message &hello,
                            const Token &challenge, const HostKeys &keys,
                            const IpAddress &source);

// The guest's proof: over the host's challenge with the key it holds, or none.
Message proof_of(const Token &challenge, uint8_t kind, const ProofKey *key);

// The guest's reading of the host's answer to its greeting (WELCOME or REFUSED): empty
// when it may play, else what its player is told.
std::string welcome_problem(const Message &answer, uint16_t own_version);

// The knocks that have connected and have yet to finish greeting, each given
// GREETING_LIMIT_MS, whoever else is playing or knocking.
class Knocks {
public:
    struct Pending {
        _ENetPeer *peer;
        uint32_t since;           // ENet's clock when it connected, ms
        bool challenged = false;  // its HELLO was answered with this challenge
        bool refused = false;     // told why not: it only waits to hear it, then goes
        Message hello;
        Token challenge = {};
    };

    void add(_ENetPeer *peer, uint32_t now);
    // The knock of this peer, or null.
    Pending *find(_ENetPeer *peer);
    // A refused knock keeps what is left of its time to hear why, and no longer.
    void refuse(_ENetPeer *peer);
    // Takes a knock off the list; false when it was not on it.
    bool forget(_ENetPeer *peer);
    // The knocks that have waited their time, taken off the list.
    std::vector<_ENetPeer *> expired(uint32_t now);

private:
    std::vector<Pending> pending_;
};

// The most strangers' addresses remembered as named, and the shortest time between two
// namings, ms: a sender that forges a new address for every knock neither fills the
// host's memory nor keeps its news line changing.
const std::size_t STRANGERS_REMEMBERED = 64;
const uint32_t STRANGER_NEWS_MS = 1000;

// The strangers' addresses the host's player has been told of: each is named once, while
// it is among the last STRANGERS_REMEMBERED named.
class Strangers {
public:
    // True when a stranger from this address, turned away at now (ENet's clock, ms), is
    // to be named.
    bool to_name(const IpAddress &ip, uint32_t now);

private:
    std::deque<IpAddress> named_;
    uint32_t named_at_ = 0;
};

// A source that sends more than WRONG_TAGS_LIMIT wrong tags within WRONG_TAGS_MS is not
// answered at all, even with the right tag, for WRONG_TAGS_MS: guessing the tag takes
// billions of knocks. At most WRONG_TAG_SOURCES are counted at once.
const int WRONG_TAGS_LIMIT = 20;
const uint32_t WRONG_TAGS_MS = 60000;
const std::size_t WRONG_TAG_SOURCES = 256;

// The wrong tags of each source, by subscriber (an IPv4 address, an IPv6 /64: a sender
// with IPv6 picks any address of its /64); now is ENet's clock, ms.
class WrongTags {
public:
    bool ignored(const IpAddress &ip, uint32_t now);
    void count(const IpAddress &ip, uint32_t now);

private:
    struct Source {
        IpAddress ip;
        uint32_t since;         // when its minute began, or its ignoring did
        int count;
        bool ignored;
    };
    Source *find(const IpAddress &ip, uint32_t now);
    Source &room();
    std::vector<Source> sources_;
};
