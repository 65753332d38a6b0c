// libFuzzer target over the network message decoder: whatever bytes a packet holds, the
// decoder must not crash, must take exactly the packets that a plain byte-by-byte reading
// of the message rules takes, and what it takes must encode back to the very same bytes
// (a greeting of another version: its frozen prefix).
#include "net_protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Each type's whole length in bytes, the type byte included; 0 for no type.
const std::size_t LENGTH[] = {0, 12, 27, 4, 4, 21, 13, 13, 15, 3, 1, 4, 17, 34, 5};
const unsigned LAST_TYPE = 14;
// The frozen prefix of each greeting: type, magic or reason, version.
const std::size_t HELLO_PREFIX = 7, REFUSED_PREFIX = 4;
// This version, and the most bytes a packet of any version may hold.
const unsigned VERSION = NET_PROTOCOL_VERSION;
const std::size_t PACKET_LIMIT = 255;

// An IEEE single at data[at], big-endian: finite unless its exponent bits are all ones.
bool finite_at(const uint8_t *data, std::size_t at)
{
    const unsigned exponent = (data[at] & 0x7f) << 1 | data[at + 1] >> 7;
    return exponent != 0xff;
}

bool finite_run(const uint8_t *data, std::size_t first, int count)
{
    for (int i = 0; i < count; ++i)
        if (!finite_at(data, first + 4 * i))
            return false;
    return true;
}

bool magic_at(const uint8_t *data)
{
    return data[1] == 'R' && data[2] == 'V' && data[3] == 'D' && data[4] == 'R';
}

// A greeting's prefix (type, magic or reason, version) is the same in every version; one
// of another version is taken with whatever follows its prefix, up to a packet's limit.
bool other_version_greeting(const uint8_t *data, std::size_t size)
{
    if (size > PACKET_LIMIT || size == 0)
        return false;
    if ((data[0] == 1 || data[0] == 2) && size >= HELLO_PREFIX)
        return magic_at(data) && (data[5] << 8 | data[6]) != VERSION;
    if (data[0] == 3 && size >= REFUSED_PREFIX)
        return data[1] >= 1 && data[1] <= 4 && (data[2] << 8 | data[3]) != VERSION;
    return false;
}

bool valid_by_rules(const uint8_t *data, std::size_t size)
{
    if (other_version_greeting(data, size))
        return true;
    if (size == 0 || data[0] < 1 || data[0] > LAST_TYPE || size != LENGTH[data[0]])
        return false;
    switch (data[0]) {
    case 1:   // hello: the magic first, then a join or a return
        return magic_at(data) && data[7] <= 1;
    case 2:   // welcome: the magic first
        return magic_at(data);
    case 3:   // refusal: version, busy, not invited, seat no longer kept
        return data[1] >= 1 && data[1] <= 4;
    case 13:  // proof: with a code or without
        return data[1] <= 1;
    case 4:   // match: single, best of three, best of five
        return data[1] >= 1 && data[1] <= 3;
    case 5:   // set-up: five numbers
        return finite_run(data, 1, 5);
    case 6:   // aim and fire: three numbers
    case 7:
        return finite_run(data, 1, 3);
    case 8:   // shot's end: three numbers, an explosion of three, a result of two
        return finite_run(data, 1, 3) && data[13] <= 2 && data[14] <= 1;
    case 11:  // game's end: abandoned, or won by player 1 or 2
        return data[3] <= 2;
    default:
        return true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Message message;
    const bool decoded = decode_message(data, size, message);
    const bool valid = valid_by_rules(data, size);
    if (decoded != valid) {
        std::fprintf(stderr, "decoder %s a packet the rules %s\n", decoded ? "took" : "refused",
                     valid ? "take" : "refuse");
        std::abort();
    }
    const std::vector<uint8_t> bytes(data, data + size);
    const std::vector<uint8_t> encoded = encode_message(message);
    // Another version's greeting is read as far as its prefix, and this version's
    // greeting of the same type begins with the same bytes.
    const bool prefix_only = other_version_greeting(data, size);
    const std::size_t prefix = data[0] == 3 ? REFUSED_PREFIX : HELLO_PREFIX;
    if (decoded && (prefix_only ? !std::equal(bytes.begin(), bytes.begin() + prefix, encoded.begin())
                                : encoded != bytes)) {
        std::fprintf(stderr, "a decoded packet encodes to other bytes\n");
        std::abort();
    }
    return 0;
}
