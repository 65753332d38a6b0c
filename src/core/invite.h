// Invite codes: a host's public IPv4 address, its UDP port and a secret of its own in
// nineteen symbols that a player can read out over the phone and a friend can type, with a
// check symbol for typos; a host with a global IPv6 address adds it and its port there, in
// forty-eight symbols, to be copied and pasted. Only a guest that holds the secret is let
// in from the internet.
#pragma once

#include "address.h"

#include <cstdint>
#include <string>

// The bits of the secret: new each time a game starts hosting.
const int INVITE_SECRET_BITS = 40;
const uint64_t INVITE_SECRET_MASK = (uint64_t(1) << INVITE_SECRET_BITS) - 1;

// An address and port as the host's router shows them to the internet, and the host's secret.
struct InviteAddress {
    uint32_t ip = 0;      // IPv4 address, the first number in the top byte
    uint16_t port = 0;    // UDP port, 1..65535
    uint64_t secret = 0;  // INVITE_SECRET_BITS random bits
    // The host's router opens nothing by itself: the guest tells its own outside address
    // back in a reply code, and the two games then send to each other to open both routers.
    bool reply_needed = false;
    // The host's global IPv6 address and the game's port there, when it has one: a guest
    // with IPv6 reaches it without any router's help. Such a code is 48 symbols long.
    bool has_ipv6 = false;
    Ipv6Bytes ipv6{};
    uint16_t ipv6_port = 0;
};

// A guest's address as its router shows it to the internet, for the host that waits for
// it to send first, and as its own network knows it: a host behind the same router (whose
// punch to the outside address would have to come back in through that router) reaches
// it there.
struct ReplyAddress {
    uint32_t ip = 0;          // IPv4 address, the first number in the top byte
    uint16_t port = 0;        // UDP port, 1..65535; 0 with ip 0 where the guest's router
                              // gives every destination a port of its own and maps none
    uint32_t local_ip = 0;    // the guest's address on its own network, 0 when unknown
    uint16_t local_port = 0;  // its game's port there, 0 when the address is unknown
    // The guest's global IPv6 address, when it has one; the game's port there is
    // local_port, which such a code always gives. Such a code is 46 symbols long, and
    // may lack the IPv4 address (ip 0) of a guest whose router gives every destination a
    // port of its own.
    bool has_ipv6 = false;
    Ipv6Bytes ipv6{};
    // The outside address and port are a mapping that the guest's own router made on the
    // game's asking: the host sends there at once, with no punch to wait for.
    bool mapped = false;
};

enum invite_problem {
    INVITE_OK,
    INVITE_LENGTH,   // too few or too many symbols
    INVITE_SYMBOL,   // a character no code has
    INVITE_TYPO      // the check symbol does not agree: a symbol was mistyped
};

// The code as it is shown, in groups of four symbols with dashes: 23 characters, or 59
// with IPv6 (has_ipv6; the address should be ipv6_global, or the code is refused).
std::string encode_invite(const InviteAddress &address);
// Reads a code typed in any case, with dashes, spaces or neither between its groups; O is
// read as 0, I and L as 1. A code's number of symbols says whether it carries IPv6; one
// whose IPv6 address is not global is taken for mistyped (INVITE_TYPO), as is one whose
// ports or zero bits are out of place.
invite_problem decode_invite(const std::string &text, InviteAddress &address);
// Whether a --join argument could be meant as a code: a space, or no dots or colons and
// nineteen or forty-eight symbols or the dashes of a code. Only one that decodes is taken
// for a code.
bool looks_like_invite(const std::string &text);
// What the player is told about a code that cannot be read.
std::string invite_problem_text(invite_problem problem);

// The reply code, twenty-one symbols of the same alphabet with a check symbol, or
// forty-six with the guest's IPv6 address, shown in groups of four with dashes, and read
// like an invite code. A code from before the mapped mark reads as unmapped.
std::string encode_reply(const ReplyAddress &address);
invite_problem decode_reply(const std::string &text, ReplyAddress &address);
// What the host is told about a reply code that cannot be read.
std::string reply_problem_text(invite_problem problem);

// "11.0.0.1" from the number, and back; false for anything but four decimal numbers 0..255.
std::string ipv4_text(uint32_t ip);
bool read_ipv4(const std::string &text, uint32_t &ip);
// Addresses that the internet cannot reach: private, shared by a provider's NAT, loopback,
// link-local, reserved for documentation or testing, multicast and the rest above it.
bool ipv4_unreachable_from_internet(uint32_t ip);
// Whether two addresses lie in one of those blocks together (both 192.168.x.x, say): a
// datagram between them may have come across a home's or a provider's own network.
bool ipv4_in_one_unreachable_block(uint32_t a, uint32_t b);
