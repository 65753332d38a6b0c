// The proofs, from libsodium's Argon2id (the invite's key), generic hash (the other keys and
// the tags) and HMAC-SHA-512-256 (the MACs).
#include "proof.h"

#include "invite.h"

#include <sodium.h>

namespace {

// Each key is a hash of its secret under a context of its own, so that the invite's key,
// a ticket's key and the knock tags never coincide.
ProofKey key_of(const char *context, const uint8_t *secret, std::size_t size)
{
    ProofKey key;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, key.bytes.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(context),
                              std::char_traits<char>::length(context) + 1);
    crypto_generichash_update(&state, secret, size);
    crypto_generichash_final(&state, key.bytes.data(), key.bytes.size());
    return key;
}

std::array<uint8_t, 17> proved_bytes(const Token &challenge, uint8_t kind)
{
    std::array<uint8_t, 17> bytes;
    std::copy(challenge.begin(), challenge.end(), bytes.begin());
    bytes[16] = kind;
    return bytes;
}

} // namespace

bool start_proofs()
{
    return sodium_init() >= 0;
}

uint64_t random_invite_secret()
{
    uint64_t secret = 0;
    randombytes_buf(&secret, sizeof secret);
    return secret & INVITE_SECRET_MASK;
}

Token random_token()
{
    Token token;
    randombytes_buf(token.data(), token.size());
    return token;
}

// The salt is the same for every game: the code carries nothing else both ends know before
// they meet. A search for one game's secret is then a search for any game's, and costs
// 2^40 Argon2id runs all the same.
ProofKey invite_key(uint64_t secret)
{
    static const uint8_t salt[crypto_pwhash_SALTBYTES] = {'r', 'o', 'v', 'o', 'd', 'o', 'r', 'u',
                                                          'v', 'o', ' ', 'i', 'n', 'v', 'i', 't'};
    char bytes[5];
    for (int i = 0; i < 5; ++i)
        bytes[i] = static_cast<char>(secret >> (8 * (4 - i)));
    ProofKey key;
    // It fails only when the memory cannot be had: the key then proves nothing, and the
    // guest is refused as with a wrong code.
    if (crypto_pwhash(key.bytes.data(), key.bytes.size(), bytes, sizeof bytes, salt, INVITE_KEY_OPS,
                      INVITE_KEY_MEMORY, crypto_pwhash_ALG_ARGON2ID13) != 0)
        randombytes_buf(key.bytes.data(), key.bytes.size());
    return key;
}

ProofKey ticket_key(const Token &ticket)
{
    return key_of("rovodoruvo ticket", ticket.data(), ticket.size());
}

const ProofKey &open_key()
{
    static const ProofKey key = key_of("rovodoruvo without a code", nullptr, 0);
    return key;
}

Mac prove(const ProofKey &key, const Token &challenge, uint8_t kind)
{
    static_assert(crypto_auth_BYTES == sizeof(Mac), "the MAC's size");
    static_assert(crypto_auth_KEYBYTES == sizeof(ProofKey::bytes), "the key's size");
    const auto bytes = proved_bytes(challenge, kind);
    Mac mac;
    crypto_auth(mac.data(), bytes.data(), bytes.size(), key.bytes.data());
    return mac;
}

bool proof_holds(const ProofKey &key, const Token &challenge, uint8_t kind, const Mac &mac)
{
    const auto bytes = proved_bytes(challenge, kind);
    return crypto_auth_verify(mac.data(), bytes.data(), bytes.size(), key.bytes.data()) == 0;
}

uint32_t knock_tag(const ProofKey &key)
{
    const ProofKey tag = key_of("rovodoruvo knock", key.bytes.data(), key.bytes.size());
    return static_cast<uint32_t>(tag.bytes[0]) << 24 | static_cast<uint32_t>(tag.bytes[1]) << 16 |
           static_cast<uint32_t>(tag.bytes[2]) << 8 | tag.bytes[3];
}
