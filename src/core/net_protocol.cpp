// The messages' bytes. One list of fields per type serves both ways: written in order
// by the writer, read back in the same order by the reader with every length checked.
#include "net_protocol.h"

#include "constants.h"

#include <cmath>
#include <cstring>

namespace {

// Writer and Reader offer the same method names, so that the templates greeting_prefix and fields
// compile against either and one list of fields both writes and reads a message. Each method here
// returns true, which keeps the && chains in fields running to their last field.
class Writer {
public:
    std::vector<uint8_t> bytes;

    bool u8(const uint8_t &value)
    {
        bytes.push_back(value);
        return true;
    }
    bool u16(const uint16_t &value) { return big_endian(value, 2); }
    bool u32(const uint32_t &value) { return big_endian(value, 4); }
    bool f32(const float &value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return u32(bits);
    }
    // The length is not written: N is part of the field's type, so the reader knows it too. The
    // reference is non-const only to match the Message that fields passes to both sides.
    template <std::size_t N>
    bool block(std::array<uint8_t, N> &value)
    {
        bytes.insert(bytes.end(), value.begin(), value.end());
        return true;
    }
    // Writes whatever it is given: the ranges are the reader's to enforce.
    bool in_range(bool) { return true; }

private:
    bool big_endian(uint32_t value, int size)
    {
        // The highest byte goes first: for the u16 258 (0x0102) the shifts are 8 and 0, giving
        // bytes 1 and 2. The cast drops the bits above each byte.
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        return true;
    }
};

// Walks over the caller's buffer without copying it, so the buffer must outlive the reader. A read
// that asks for more bytes than are left fails before touching the data or moving on, and that
// false ends the && chain in fields.
class Reader {
public:
    Reader(const uint8_t *data, std::size_t size) : data_(data), left_(size) {}

    bool u8(uint8_t &value)
    {
        uint32_t wide;
        if (!big_endian(wide, 1))
            return false;
        value = static_cast<uint8_t>(wide);
        return true;
    }
    bool u16(uint16_t &value)
    {
        uint32_t wide;
        if (!big_endian(wide, 2))
            return false;
        value = static_cast<uint16_t>(wide);
        return true;
    }
    bool u32(uint32_t &value) { return big_endian(value, 4); }
    // Only finite numbers: a cannon, a wall or a burst never stands at infinity.
    bool f32(float &value)
    {
        uint32_t bits;
        if (!u32(bits))
            return false;
        // Copying the bits keeps the exact float the sender had; a cast between pointer types
        // would be undefined behaviour.
        std::memcpy(&value, &bits, sizeof value);
        return std::isfinite(value);
    }
    template <std::size_t N>
    bool block(std::array<uint8_t, N> &value)
    {
        if (left_ < N)
            return false;
        std::memcpy(value.data(), data_, N);
        data_ += N;
        left_ -= N;
        return true;
    }
    // Must stand after the read of the field it tests: && evaluates the argument only once that
    // read has succeeded, so the test sees the new value.
    bool in_range(bool ok) { return ok; }
    bool at_end() const { return left_ == 0; }

private:
    const uint8_t *data_;
    std::size_t left_;

    bool big_endian(uint32_t &value, std::size_t size)
    {
        // Checked before the loop, so that a cut-off packet is never read past its end.
        if (left_ < size)
            return false;
        value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = value << 8 | data_[i];
        data_ += size;
        left_ -= size;
        return true;
    }
};

bool known_choice(uint8_t choice)
{
    return choice == CHOICE_SINGLE || choice == CHOICE_BEST_OF_THREE || choice == CHOICE_BEST_OF_FIVE;
}

bool is_greeting(message_type type)
{
    return type == MSG_HELLO || type == MSG_WELCOME || type == MSG_REFUSED;
}

// A greeting's frozen prefix after the type byte: every version writes and reads it so.
template <typename Io>
bool greeting_prefix(Io &io, Message &m)
{
    // A refusal has its reason where the other two greetings have the magic.
    if (m.type == MSG_REFUSED)
        return io.u8(m.reason) &&
               io.in_range(m.reason >= REFUSED_VERSION && m.reason <= REFUSED_GONE) &&
               io.u16(m.version);
    return io.u32(m.magic) && io.in_range(m.magic == NET_MAGIC) && io.u16(m.version);
}

// The fields of each type after the type byte, in their order on the wire, with the
// range of those that have one.
template <typename Io>
bool fields(Io &io, Message &m)
{
    // The order of the calls is the wire format: moving, adding or resizing a field here changes
    // what the other machine reads.
    switch (m.type) {
    case MSG_HELLO:
        return greeting_prefix(io, m) && io.u8(m.kind) && io.in_range(m.kind <= HELLO_RETURN) &&
               io.u32(m.count);
    case MSG_WELCOME:
        return greeting_prefix(io, m) && io.block(m.token) && io.u32(m.count);
    case MSG_REFUSED:
        return greeting_prefix(io, m);
    case MSG_CHALLENGE:
        return io.block(m.token);
    case MSG_PROOF:
        return io.u8(m.with_code) && io.in_range(m.with_code <= 1) && io.block(m.mac);
    case MSG_RECEIVED:
        return io.u32(m.count);
    case MSG_MATCH:
        return io.u8(m.choice) && io.in_range(known_choice(m.choice)) && io.u16(m.match);
    case MSG_ROUND:
        return io.f32(m.round.player1_x) && io.f32(m.round.player1_z) &&
               io.f32(m.round.player2_x) && io.f32(m.round.player2_z) && io.f32(m.round.wall_height);
    // Only finiteness is checked here; whether the sender's panel can show the values is left to
    // message_allowed.
    case MSG_AIM:
    case MSG_FIRE:
        return io.f32(m.values.power) && io.f32(m.values.alpha) && io.f32(m.values.theta);
    case MSG_SHOT_END:
        return io.f32(m.end.x) && io.f32(m.end.y) && io.f32(m.end.z) && io.u8(m.end.type) &&
               io.in_range(m.end.type <= PLAYER2_EXPL) && io.u8(m.end.result) &&
               io.in_range(m.end.result <= 1);
    case MSG_ABANDON:
        return io.u16(m.match);
    case MSG_GAME_END:
        return io.u16(m.match) && io.u8(m.outcome) && io.in_range(m.outcome <= 2);
    case MSG_RESULT_DONE:
        return true;
    }
    return false;
}

} // namespace

std::vector<uint8_t> encode_message(const Message &message)
{
    Writer writer;
    // fields takes a Message it may change, because the reader fills one through it, so the const
    // argument is copied first.
    Message copy = message;
    writer.u8(copy.type);
    fields(writer, copy);
    return writer.bytes;
}

uint32_t connect_data(uint16_t version)
{
    // With version 4 this gives 0x52560004: the magic's upper half, then the version in the lower
    // 16 bits.
    return (NET_MAGIC & 0xffff0000u) | version;
}

bool knock_is_ours(uint32_t data)
{
    // The version half is masked off, so that a guest of another version still gets as far as
    // being refused by its greeting.
    return (data & 0xffff0000u) == (NET_MAGIC & 0xffff0000u);
}

bool decode_message(const uint8_t *data, std::size_t size, Message &message)
{
    if (size > MAX_PACKET_SIZE)
        return false;
    Reader reader(data, size);
    uint8_t type;
    // An empty packet fails at the read. The range test comes before the cast below, so only
    // listed types reach it.
    if (!reader.u8(type) || type < MSG_HELLO || type > MSG_LAST)
        return false;
    // Starts from the defaults, so that no field of an earlier message survives in a reused
    // object.
    message = Message();
    message.type = static_cast<message_type>(type);
    // Another version's greeting is read as far as its prefix, which is all it shares.
    if (is_greeting(message.type) && greeting_prefix(reader, message) &&
        message.version != NET_PROTOCOL_VERSION)
        return true;
    // Stands after the return for another version's greeting, which may be longer. PROOF sets the
    // limit: type 1, with_code 1 and mac 32 bytes make 34.
    if (size > MAX_MESSAGE_SIZE)
        return false;
    // The first reader may have consumed a greeting's prefix, so a fresh one starts just after the
    // type byte. at_end then refuses bytes left over after the last field.
    Reader again(data + 1, size - 1);
    return fields(again, message) && again.at_end();
}

std::string version_refusal(uint16_t guest_version, uint16_t host_version)
{
    if (guest_version == host_version)
        return "";
    return "Player 2 runs network version " + std::to_string(guest_version) +
           ", player 1 runs version " + std::to_string(host_version);
}

bool panel_can_show(const AimValues &values, const TurnBounds &bounds)
{
    // A hair of slack for the float sums that a hundred steps of 0.1 make.
    const double slack = 0.1 + 1e-3;
    const auto inside = [slack](double value, double lower, double upper) {
        // With an upper limit of 70, a value of 70.1 passes and 70.2 does not. A NaN fails both
        // comparisons and is refused.
        return value >= lower - slack && value <= upper + slack;
    };
    return inside(values.power, POWER_LOWER, POWER_UPPER) &&
           inside(values.alpha, ALPHA_LOWER, ALPHA_UPPER) &&
           inside(values.theta, bounds.lower, bounds.upper);
}

namespace {

// The greetings, CHALLENGE, PROOF and RECEIVED fall to the default and are refused from either
// side, so message_allowed cannot be used to admit them.
bool may_send(bool from_host, message_type type)
{
    switch (type) {
    case MSG_AIM:
    case MSG_FIRE:
    case MSG_RESULT_DONE:
    case MSG_MATCH:   // the host's, and the guest's answer that it has begun
        return true;
    case MSG_ROUND:
    case MSG_SHOT_END:
    case MSG_GAME_END:
        return from_host;
    case MSG_ABANDON:
        return !from_host;
    default:
        return false;
    }
}

bool values_allowed(bool from_host, const Message &message)
{
    if (message.type != MSG_AIM && message.type != MSG_FIRE)
        return true;
    // The bounds are chosen by the sender, not by whose turn it is; turn order is not checked
    // here.
    return panel_can_show(message.values, (from_host ? PLAYER1_AIMING : PLAYER2_AIMING).bounds);
}

} // namespace

bool message_allowed(bool from_host, const Message &message)
{
    return may_send(from_host, message.type) && values_allowed(from_host, message);
}
