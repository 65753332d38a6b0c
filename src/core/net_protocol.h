// The messages two machines exchange in a network game, as plain data, and their bytes:
// one type byte, then fixed fields in network byte order (floats as their IEEE bits).
#pragma once

#include "aim.h"
#include "round.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Raised whenever the messages or their meaning change; both machines must speak the same.
const uint16_t NET_PROTOCOL_VERSION = 4;
// The first bytes of a greeting, so that another program's packet is never taken for one.
const uint32_t NET_MAGIC = 0x52564452;   // "RVDR"

// What a guest's knock carries in ENet's connect data: the magic's first half and the
// version, so that the host turns another program away before it says a word.
uint32_t connect_data(uint16_t version);
// Whether a knock came from this game, of whatever version.
bool knock_is_ours(uint32_t data);

enum message_type : uint8_t {
    MSG_HELLO = 1,        // guest to host on connecting: magic and version
    MSG_WELCOME = 2,      // host to guest: the greeting is accepted (magic and version)
    MSG_REFUSED = 3,      // host to guest: not accepted (reason, the host's version)
    MSG_MATCH = 4,        // host: a match begins (its kind and number)
    MSG_ROUND = 5,        // host: the set-up of the next game
    MSG_AIM = 6,          // the aiming player's panel values as they stand
    MSG_FIRE = 7,         // the aiming player fired with these final values
    MSG_SHOT_END = 8,     // host: how the shot ended
    MSG_ABANDON = 9,      // guest: its player asks to abandon the match (its number)
    MSG_RESULT_DONE = 10, // this machine's result screen was dismissed
    MSG_GAME_END = 11,    // host: how the game ended, won or abandoned (match, outcome)
    MSG_CHALLENGE = 12,   // host to guest, answering HELLO: a nonce the guest's proof covers
    MSG_PROOF = 13,       // guest to host: a keyed MAC over the challenge, with or without a code
    MSG_RECEIVED = 14,    // either way: how many of the other's game messages have arrived
    MSG_LAST = MSG_RECEIVED
};

// What a guest's HELLO asks for.
enum hello_kind : uint8_t {
    HELLO_JOIN = 0,     // player 2's seat, for the first time
    HELLO_RETURN = 1    // back into the seat it held, after its connection was lost
};

enum refusal_reason : uint8_t {
    REFUSED_VERSION = 1,      // the guest speaks another version
    REFUSED_BUSY = 2,         // another guest is already playing
    REFUSED_NOT_INVITED = 3,  // no proof of the invite (or of the seat it returns to)
    REFUSED_GONE = 4          // it returns to a seat the host no longer keeps
};

// A nonce, or a ticket that proves a returning guest is the one that left.
using Token = std::array<uint8_t, 16>;
// A keyed MAC.
using Mac = std::array<uint8_t, 32>;

// What the host decided about a shot: where it bursts, its explosion, and whether it
// destroyed the other cannon.
struct ShotOutcome {
    float x, y, z;
    uint8_t type;     // explosion_type
    uint8_t result;   // 1 the target was destroyed, 0 a miss
};

// One message; the fields its type does not use stay as they are.
struct Message {
    message_type type = MSG_HELLO;
    uint32_t magic = NET_MAGIC;            // HELLO, WELCOME
    uint16_t version = NET_PROTOCOL_VERSION; // HELLO, WELCOME, REFUSED
    uint8_t kind = HELLO_JOIN;             // HELLO: hello_kind
    uint32_t count = 0;                    // HELLO, WELCOME (on a return), RECEIVED
    Token token = {};                      // CHALLENGE: the nonce; WELCOME: the guest's ticket
    uint8_t with_code = 0;                 // PROOF: 1 when the guest holds an invite code or ticket
    Mac mac = {};                          // PROOF
    uint8_t reason = 0;                    // REFUSED
    uint8_t choice = 0;                    // MATCH: menu_choice of the match
    uint16_t match = 0;                    // MATCH, ABANDON, GAME_END: the match's number
    uint8_t outcome = 0;                   // GAME_END: game_outcome, 0 abandoned
    RoundSetup round = {};                 // ROUND: what the host's new game drew
    AimValues values = {};                 // AIM, FIRE
    ShotOutcome end = {};                  // SHOT_END
};

// The longest message of this version, in bytes; anything longer is malformed, except a
// greeting of another version.
const std::size_t MAX_MESSAGE_SIZE = 34;
// The longest packet any version of the game may send: ENet takes nothing longer. A
// later version's greeting stays within it, so that this one can still refuse it.
const std::size_t MAX_PACKET_SIZE = 255;

std::vector<uint8_t> encode_message(const Message &message);

// Reads one whole message. False, with message left unspecified, for an unknown type, a
// size other than the type's own, or a field out of its range (a greeting without the
// magic, an unknown reason or match kind, an explosion or result that does not exist,
// a number that is not finite). The greetings (HELLO, WELCOME, REFUSED) begin with a
// prefix that no version changes: the type, then HELLO's and WELCOME's magic or REFUSED's
// reason, then the version. A greeting of another version is read up to its version,
// whatever follows; refusing it is the handshake's business.
bool decode_message(const uint8_t *data, std::size_t size, Message &message);

// The host's answer to a guest's greeting: empty when it may play, else why not, naming
// both versions.
std::string version_refusal(uint16_t guest_version, uint16_t host_version);

// Whether a panel with these turn bounds can show these values: power 10 to 70, elevation
// 14.9 to 90, the turn within its bounds; each limit with the 0.1 of the step that reaches it.
bool panel_can_show(const AimValues &values, const TurnBounds &bounds);

// What each side may say once the greeting is done: the host never aims for player 2, nor
// the guest for player 1; only the host decides rounds, matches, shots and how games end,
// and only the guest asks to abandon. Panel values must be ones the sender's own panel can
// show (the host is player 1).
bool message_allowed(bool from_host, const Message &message);
