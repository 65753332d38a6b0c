// How a guest proves that it holds a secret of the host's without ever sending it: a keyed
// MAC (libsodium's) over a nonce the host has just drawn. The invite code's secret lets a
// guest in from the internet; the ticket the host gives at the welcome lets the same guest
// back into its seat after a lost connection, whatever address it then comes from. A guest
// on the host's own network that holds neither still proves, under a key every copy of the
// game knows, that it heard the nonce: a sender that forges a neighbour's address never
// hears it.
#pragma once

#include "net_protocol.h"

#include <array>
#include <cstddef>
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

// The invite code's secret has only INVITE_SECRET_BITS, so its key is dear to make (Argon2id,
// INVITE_KEY_OPS passes over INVITE_KEY_MEMORY bytes: a few tenths of a second here, once
// per game, on a thread of the link's): whoever saw a knock's tag on the wire cannot try
// every secret against it. Never on the game's own thread.
const unsigned long long INVITE_KEY_OPS = 2;
const std::size_t INVITE_KEY_MEMORY = 32u << 20;
ProofKey invite_key(uint64_t secret);
// A ticket is 128 random bits: a fast hash keeps it out of reach.
ProofKey ticket_key(const Token &ticket);
// The key of a proof without a code, the same in every copy of the game.
const ProofKey &open_key();

// The MAC over the host's challenge, for a HELLO of this kind.
Mac prove(const ProofKey &key, const Token &challenge, uint8_t kind);
// Compared in constant time.
bool proof_holds(const ProofKey &key, const Token &challenge, uint8_t kind, const Mac &mac);

// What a knock carries in ENet's 32 bits of connect data when the guest holds the key: the
// host drops a knock from the internet without it before ENet gives it any room. It can be
// seen on the wire, so it only keeps strangers from taking room; the proof is the MAC.
uint32_t knock_tag(const ProofKey &key);
