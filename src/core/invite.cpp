// Invite codes. A code's data is a string of bits, written as symbols of five bits each,
// the first symbol holding the top bits, followed by one check symbol. An invite code
// without IPv6 writes 88 bits (address, port and secret) as eighteen symbols, the top bit
// zero and the one below it the reply flag; one with IPv6 adds the host's IPv6 address and
// port there, 233 bits in 47 symbols, the top two bits zero. A reply code writes 97 bits
// (the mapped mark, the outside address and port, then the address and port on the guest's
// own network) as twenty symbols, the top three bits zero; one with IPv6 adds the guest's
// IPv6 address, 225 bits in 45 symbols. The mark took a bit that was zero, so an older
// reply code reads as unmapped. The number of symbols tells the kinds apart.
// The check treats the symbols as numbers of the 32-element field GF(2^5) and weighs each
// with its own power of a generator, so that the weighted sum of all the symbols is zero:
// a mistyped symbol changes the sum by a non-zero amount, and so does swapping two
// neighbours, whose weights always differ. The 31 powers come round again in a code longer
// than that, which catches the same mistakes.
#include "invite.h"

#include <cstdio>
#include <vector>

namespace {

// Digits and capitals without I, L, O (read as 1, 1, 0) and U (too close to V).
const char ALPHABET[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
const int SYMBOL_BITS = 5;
// A dash stands after every four symbols.
const int GROUP = 4;

// A kind of code: its data symbols (one check symbol follows them) and the bits of data
// they carry, under zero bits that fill the top symbol.
struct CodeKind {
    int data_symbols;
    int data_bits;
    int symbols() const { return data_symbols + 1; }
    int zero_bits() const { return data_symbols * SYMBOL_BITS - data_bits; }
};

// Reply flag, IPv4 address, port and secret; then the IPv6 address and port.
const CodeKind INVITE = {18, 1 + 32 + 16 + INVITE_SECRET_BITS};
const CodeKind INVITE_IPV6 = {47, INVITE.data_bits + 128 + 16};
// Mapped mark, outside IPv4 address and port, the ones on the guest's network; then the
// IPv6 address.
const CodeKind REPLY = {20, 1 + 32 + 16 + 32 + 16};
const CodeKind REPLY_IPV6 = {45, REPLY.data_bits + 128};

// A code's bits, top first: fields are put one after the other and taken back in the same
// order.
class CodeBits {
public:
    void put(uint64_t value, int width)
    {
        for (int bit = width - 1; bit >= 0; --bit)
            put_bit((value >> bit) & 1);
    }
    void put_bytes(const Ipv6Bytes &bytes)
    {
        for (const uint8_t byte : bytes)
            put(byte, 8);
    }
    uint64_t take(int width)
    {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 1) | take_bit();
        return value;
    }
    Ipv6Bytes take_bytes()
    {
        Ipv6Bytes bytes{};
        for (uint8_t &byte : bytes)
            byte = static_cast<uint8_t>(take(8));
        return bytes;
    }

private:
    void put_bit(unsigned bit)
    {
        if (written_ % 8 == 0)
            bytes_.push_back(0);
        bytes_.back() |= static_cast<uint8_t>(bit << (7 - written_ % 8));
        ++written_;
    }
    unsigned take_bit()
    {
        if (read_ >= written_)
            return 0;
        const unsigned bit = (bytes_[read_ / 8] >> (7 - read_ % 8)) & 1;
        ++read_;
        return bit;
    }

    std::vector<uint8_t> bytes_;
    int written_ = 0;
    int read_ = 0;
};

// The value of a typed character, or -1 when no code has it.
int symbol_value(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    if (c == 'O')
        c = '0';
    if (c == 'I' || c == 'L')
        c = '1';
    for (int i = 0; i < 32; ++i)
        if (ALPHABET[i] == c)
            return i;
    return -1;
}

// Multiplication in GF(2^5) with the polynomial x^5 + x^2 + 1.
int field_multiply(int a, int b)
{
    int product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        b >>= 1;
        a <<= 1;
        if (a & 32)
            a ^= 0x25;
    }
    return product;
}

// The weighted sum of the symbols: symbol i (from the last) weighs x^i, non-zero, and
// never the same as its neighbours'.
int weighted_sum(const std::vector<int> &symbols)
{
    int sum = 0, weight = 1;
    for (auto symbol = symbols.rbegin(); symbol != symbols.rend(); ++symbol) {
        sum ^= field_multiply(*symbol, weight);
        weight = field_multiply(weight, 2);
    }
    return sum;
}

// A code of a kind begins with its zero bits; the fields follow.
CodeBits begin_code(const CodeKind &kind)
{
    CodeBits bits;
    bits.put(0, kind.zero_bits());
    return bits;
}

// The bits as the kind's data symbols and the check symbol, dashed in groups.
std::string write_code(CodeBits bits, const CodeKind &kind)
{
    std::vector<int> symbols;
    for (int i = 0; i < kind.data_symbols; ++i)
        symbols.push_back(static_cast<int>(bits.take(SYMBOL_BITS)));
    // The check symbol weighs 1, so it is the sum of the others.
    symbols.push_back(0);
    symbols.back() = weighted_sum(symbols);
    std::string code;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (i > 0 && i % GROUP == 0)
            code += '-';
        code += ALPHABET[symbols[i]];
    }
    return code;
}

// A code is read out in groups: a player may type the dashes, leave them out, or put
// spaces where they stand.
bool separator(char c)
{
    return c == '-' || c == ' ';
}

// A code of the short kind or of the long one, typed in any case, with or without
// separators: its data bits after the zero ones, and whether it is the long kind, which
// its number of symbols tells.
invite_problem read_code(const std::string &text, const CodeKind &short_kind,
                         const CodeKind &long_kind, CodeBits &bits, bool &long_one)
{
    std::vector<int> symbols;
    for (const char c : text) {
        if (separator(c))
            continue;
        const int value = symbol_value(c);
        if (value < 0)
            return INVITE_SYMBOL;
        if (static_cast<int>(symbols.size()) == long_kind.symbols())
            return INVITE_LENGTH;
        symbols.push_back(value);
    }
    const int count = static_cast<int>(symbols.size());
    if (count != short_kind.symbols() && count != long_kind.symbols())
        return INVITE_LENGTH;
    if (weighted_sum(symbols) != 0)
        return INVITE_TYPO;
    long_one = count == long_kind.symbols();
    symbols.pop_back();
    for (const int symbol : symbols)
        bits.put(static_cast<unsigned>(symbol), SYMBOL_BITS);
    // Only a mistake that the check could not tell sets a zero bit.
    const CodeKind &kind = long_one ? long_kind : short_kind;
    return bits.take(kind.zero_bits()) == 0 ? INVITE_OK : INVITE_TYPO;
}

} // namespace

std::string encode_invite(const InviteAddress &address)
{
    const CodeKind &kind = address.has_ipv6 ? INVITE_IPV6 : INVITE;
    CodeBits bits = begin_code(kind);
    bits.put(address.reply_needed, 1);
    bits.put(address.ip, 32);
    bits.put(address.port, 16);
    bits.put(address.secret & INVITE_SECRET_MASK, INVITE_SECRET_BITS);
    if (address.has_ipv6) {
        bits.put_bytes(address.ipv6);
        bits.put(address.ipv6_port, 16);
    }
    return write_code(bits, kind);
}

invite_problem decode_invite(const std::string &text, InviteAddress &address)
{
    CodeBits bits;
    InviteAddress read;
    const invite_problem problem = read_code(text, INVITE, INVITE_IPV6, bits, read.has_ipv6);
    if (problem != INVITE_OK)
        return problem;
    read.reply_needed = bits.take(1);
    read.ip = static_cast<uint32_t>(bits.take(32));
    read.port = static_cast<uint16_t>(bits.take(16));
    read.secret = bits.take(INVITE_SECRET_BITS);
    if (read.has_ipv6) {
        read.ipv6 = bits.take_bytes();
        read.ipv6_port = static_cast<uint16_t>(bits.take(16));
    }
    // Only a code with a mistake that the check could not tell has a port or an address out
    // of place. A host with IPv6 may have no IPv4 route at all: then its IPv4 address and
    // port are both 0.
    const bool ipv4_route_whole = read.port != 0 || (read.has_ipv6 && read.ip == 0);
    const bool ipv6_route_whole = !read.has_ipv6 || (read.ipv6_port != 0 && ipv6_global(read.ipv6));
    if (!ipv4_route_whole || !ipv6_route_whole)
        return INVITE_TYPO;
    address = read;
    return INVITE_OK;
}

std::string encode_reply(const ReplyAddress &address)
{
    const CodeKind &kind = address.has_ipv6 ? REPLY_IPV6 : REPLY;
    CodeBits bits = begin_code(kind);
    bits.put(address.mapped, 1);
    bits.put(address.ip, 32);
    bits.put(address.port, 16);
    bits.put(address.local_ip, 32);
    bits.put(address.local_port, 16);
    if (address.has_ipv6)
        bits.put_bytes(address.ipv6);
    return write_code(bits, kind);
}

invite_problem decode_reply(const std::string &text, ReplyAddress &address)
{
    CodeBits bits;
    ReplyAddress read;
    const invite_problem problem = read_code(text, REPLY, REPLY_IPV6, bits, read.has_ipv6);
    if (problem != INVITE_OK)
        return problem;
    read.mapped = bits.take(1);
    read.ip = static_cast<uint32_t>(bits.take(32));
    read.port = static_cast<uint16_t>(bits.take(16));
    read.local_ip = static_cast<uint32_t>(bits.take(32));
    read.local_port = static_cast<uint16_t>(bits.take(16));
    if (read.has_ipv6)
        read.ipv6 = bits.take_bytes();
    // Without IPv6, an address on the guest's own network comes with its port, or neither is
    // known. With IPv6, the local port is the game's port there too, always given. A guest
    // whose router gives every destination a port of its own, and maps none, may have no
    // outside IPv4 route (address and port 0); then it has one on its own network or over
    // IPv6, or the code says nothing at all. A mapping is an outside route.
    const bool outside_whole = read.port != 0 || (read.ip == 0 && !read.mapped);
    const bool local_whole =
        read.has_ipv6 ? read.local_port != 0 : (read.local_ip == 0) == (read.local_port == 0);
    const bool some_route = read.port != 0 || read.local_port != 0;
    if (!outside_whole || !local_whole || !some_route ||
        (read.has_ipv6 && !ipv6_global(read.ipv6)))
        return INVITE_TYPO;
    address = read;
    return INVITE_OK;
}

std::string reply_problem_text(invite_problem problem)
{
    switch (problem) {
    case INVITE_LENGTH:
        return "A reply code has 21 or 46 letters and digits (dashes do not count)";
    case INVITE_SYMBOL:
        return "A reply code has only letters and digits, without U";
    case INVITE_TYPO:
        return "That reply code has a typing mistake: check it with player 2";
    default:
        return "";
    }
}

bool looks_like_invite(const std::string &text)
{
    // No host's name or address has a space: a text with one was meant as a code.
    if (text.find(' ') != std::string::npos)
        return true;
    int count = 0;
    for (const char c : text) {
        if (c == '.' || c == ':')
            return false;
        if (c != '-')
            ++count;
    }
    // A code of the wrong length still has its dashes where a code's are, so the player
    // hears what is wrong with the code rather than about an unknown host.
    const bool dashed_as_code = text.size() > 2 * GROUP + 1 && text[GROUP] == '-' &&
                                text[2 * GROUP + 1] == '-';
    return count == INVITE.symbols() || count == INVITE_IPV6.symbols() || dashed_as_code;
}

std::string invite_problem_text(invite_problem problem)
{
    switch (problem) {
    case INVITE_LENGTH:
        return "An invite code has 19 or 48 letters and digits (dashes do not count)";
    case INVITE_SYMBOL:
        return "An invite code has only letters and digits, without U";
    case INVITE_TYPO:
        return "That invite code has a typing mistake: check it with the host";
    default:
        return "";
    }
}

std::string ipv4_text(uint32_t ip)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255,
                  ip & 255);
    return text;
}

bool read_ipv4(const std::string &text, uint32_t &ip)
{
    uint32_t value = 0;
    int parts = 0, digits = 0, part = 0;
    for (std::string::size_type i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '.';
        if (c >= '0' && c <= '9') {
            part = part * 10 + (c - '0');
            if (++digits > 3 || part > 255)
                return false;
        } else if (c == '.' && digits > 0 && parts < 4) {
            value = (value << 8) | static_cast<uint32_t>(part);
            ++parts;
            digits = part = 0;
        } else {
            return false;
        }
    }
    if (parts != 4)
        return false;
    ip = value;
    return true;
}

namespace {

struct Block {
    uint32_t base;
    int bits;
};

const Block UNREACHABLE_BLOCKS[] = {
    {0x00000000, 8},   // 0.0.0.0/8 this network
    {0x0a000000, 8},   // 10.0.0.0/8 private
    {0x64400000, 10},  // 100.64.0.0/10 a provider's shared NAT
    {0x7f000000, 8},   // 127.0.0.0/8 loopback
    {0xa9fe0000, 16},  // 169.254.0.0/16 link-local
    {0xac100000, 12},  // 172.16.0.0/12 private
    {0xc0000000, 24},  // 192.0.0.0/24 protocol assignments
    {0xc0000200, 24},  // 192.0.2.0/24 documentation
    {0xc0a80000, 16},  // 192.168.0.0/16 private
    {0xc6120000, 15},  // 198.18.0.0/15 benchmarking
    {0xc6336400, 24},  // 198.51.100.0/24 documentation
    {0xcb007100, 24},  // 203.0.113.0/24 documentation
    {0xe0000000, 3},   // 224.0.0.0 and above: multicast, reserved, broadcast
};

bool in_block(uint32_t ip, const Block &block)
{
    return (ip >> (32 - block.bits)) == (block.base >> (32 - block.bits));
}

} // namespace

bool ipv4_unreachable_from_internet(uint32_t ip)
{
    for (const Block &block : UNREACHABLE_BLOCKS)
        if (in_block(ip, block))
            return true;
    return false;
}

bool ipv4_in_one_unreachable_block(uint32_t a, uint32_t b)
{
    for (const Block &block : UNREACHABLE_BLOCKS)
        if (in_block(a, block) && in_block(b, block))
            return true;
    return false;
}
