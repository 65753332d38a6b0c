// How a guest proves that it holds a secret of the host's without ever sending it: a keyed
// MAC (libsodium's) over a nonce the host has just drawn. The invite code's secret lets a
// guest in from the internet; the ticket the host gives at the welcome lets the same guest
// back into its seat after a lost connection, whatever address it then comes from.
#pragma once

#include "net_protocol.h"

#include <array>
#include <cstdint>

// A key made from a secret, for one use: the invite's or a ticket's.
struct ProofKey {
    std::array<uint8_t, 32> bytes = {};
};

// Brings libsodium up; false when it cannot be.
bool start_proofs();

// INVITE_SECRET_BITS random bits, new for each game that hosts.
uint64_t random_invite_secret();
// A random nonce or ticket.
Token random_token();

ProofKey invite_key(uint64_t secret);
ProofKey ticket_key(const Token &ticket);

// The MAC over the host's challenge, for a HELLO of this kind.
Mac prove(const ProofKey &key, const Token &challenge, uint8_t kind);
// Compared in constant time.
bool proof_holds(const ProofKey &key, const Token &challenge, uint8_t kind, const Mac &mac);

// What a knock carries in ENet's 32 bits of connect data when the guest holds the key: the
// host drops a knock from the internet without it before ENet gives it any room. It can be
// seen on the wire, so it only keeps strangers from taking room; the proof is the MAC.
uint32_t knock_tag(const ProofKey &key);
