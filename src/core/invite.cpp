// Invite codes. 88 bits (address, port and secret) are written as eighteen symbols of five
// bits, the top bit zero and the one below it the reply flag, followed by one check symbol;
// reply codes write 96 bits (the outside address and port, then the address and port on
// the guest's own network) as twenty symbols, the top four bits zero, and one check
// symbol. The check treats the symbols as numbers of the 32-element field GF(2^5) and
// weighs each with its own power of a generator (31 distinct ones, more than a code has),
// so that the weighted sum of all the symbols is zero: a mistyped symbol changes the sum
// by a non-zero amount, and so does swapping two neighbours.
#include "invite.h"

#include <cstdio>

namespace {

// Digits and capitals without I, L, O (read as 1, 1, 0) and U (too close to V).
const char ALPHABET[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
const int DATA_SYMBOLS = 18;
const int CODE_SYMBOLS = DATA_SYMBOLS + 1;
const int REPLY_DATA_SYMBOLS = 20;
const int REPLY_SYMBOLS = REPLY_DATA_SYMBOLS + 1;
// The longest code of either kind.
const int MOST_SYMBOLS = REPLY_SYMBOLS > CODE_SYMBOLS ? REPLY_SYMBOLS : CODE_SYMBOLS;
// The invite code's bit that asks for a reply code, above the address.
const int REPLY_FLAG_BIT = 88;
// A dash stands after every four symbols.
const int GROUP = 4;
// A code's bits at once: the reply code's 100 at most.
__extension__ typedef unsigned __int128 CodeBits;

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

// The weighted sum of the symbols: symbol i (from the last) weighs x^i, all distinct and
// non-zero.
int weighted_sum(const int symbols[], int count)
{
    int sum = 0, weight = 1;
    for (int i = count - 1; i >= 0; --i) {
        sum ^= field_multiply(symbols[i], weight);
        weight = field_multiply(weight, 2);
    }
    return sum;
}

// The bits as data_symbols symbols and the check symbol, dashed in groups.
std::string write_code(CodeBits bits, int data_symbols)
{
    int symbols[MOST_SYMBOLS];
    for (int i = 0; i < data_symbols; ++i)
        symbols[i] = static_cast<int>(bits >> (5 * (data_symbols - 1 - i))) & 31;
    // The check symbol weighs 1, so it is the sum of the others.
    symbols[data_symbols] = 0;
    symbols[data_symbols] = weighted_sum(symbols, data_symbols + 1);
    std::string code;
    for (int i = 0; i <= data_symbols; ++i) {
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

// The bits of a code of data_symbols symbols and its check symbol, typed in any case, with
// or without separators.
invite_problem read_code(const std::string &text, int data_symbols, CodeBits &bits)
{
    int symbols[MOST_SYMBOLS];
    int count = 0;
    for (const char c : text) {
        if (separator(c))
            continue;
        const int value = symbol_value(c);
        if (value < 0)
            return INVITE_SYMBOL;
        if (count == data_symbols + 1)
            return INVITE_LENGTH;
        symbols[count++] = value;
    }
    if (count != data_symbols + 1)
        return INVITE_LENGTH;
    if (weighted_sum(symbols, count) != 0)
        return INVITE_TYPO;
    bits = 0;
    for (int i = 0; i < data_symbols; ++i)
        bits = (bits << 5) | static_cast<unsigned>(symbols[i]);
    return INVITE_OK;
}

} // namespace

std::string encode_invite(const InviteAddress &address)
{
    const CodeBits bits = (static_cast<CodeBits>(address.reply_needed) << REPLY_FLAG_BIT) |
                          (static_cast<CodeBits>(address.ip) << 56) |
                          (static_cast<CodeBits>(address.port) << 40) |
                          (address.secret & INVITE_SECRET_MASK);
    return write_code(bits, DATA_SYMBOLS);
}

invite_problem decode_invite(const std::string &text, InviteAddress &address)
{
    CodeBits bits = 0;
    const invite_problem problem = read_code(text, DATA_SYMBOLS, bits);
    if (problem != INVITE_OK)
        return problem;
    const uint16_t port = static_cast<uint16_t>(bits >> 40);
    // Only a code with a mistake that the check could not tell has the top bit or the port
    // out of place.
    if (bits >> (REPLY_FLAG_BIT + 1) || port == 0)
        return INVITE_TYPO;
    address.ip = static_cast<uint32_t>(bits >> 56);
    address.port = port;
    address.secret = static_cast<uint64_t>(bits) & INVITE_SECRET_MASK;
    address.reply_needed = (bits >> REPLY_FLAG_BIT) & 1;
    return INVITE_OK;
}

std::string encode_reply(const ReplyAddress &address)
{
    const CodeBits bits = (static_cast<CodeBits>(address.ip) << 64) |
                          (static_cast<CodeBits>(address.port) << 48) |
                          (static_cast<CodeBits>(address.local_ip) << 16) | address.local_port;
    return write_code(bits, REPLY_DATA_SYMBOLS);
}

invite_problem decode_reply(const std::string &text, ReplyAddress &address)
{
    CodeBits bits = 0;
    const invite_problem problem = read_code(text, REPLY_DATA_SYMBOLS, bits);
    if (problem != INVITE_OK)
        return problem;
    const uint16_t port = static_cast<uint16_t>(bits >> 48);
    const uint32_t local_ip = static_cast<uint32_t>(bits >> 16);
    const uint16_t local_port = static_cast<uint16_t>(bits);
    // An address on the guest's own network comes with its port, or neither is known.
    if (bits >> 96 || port == 0 || (local_ip == 0) != (local_port == 0))
        return INVITE_TYPO;
    address.ip = static_cast<uint32_t>(bits >> 64);
    address.port = port;
    address.local_ip = local_ip;
    address.local_port = local_port;
    return INVITE_OK;
}

std::string reply_problem_text(invite_problem problem)
{
    switch (problem) {
    case INVITE_LENGTH:
        return "A reply code has 21 letters and digits (dashes do not count)";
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
    return count == CODE_SYMBOLS || dashed_as_code;
}

std::string invite_problem_text(invite_problem problem)
{
    switch (problem) {
    case INVITE_LENGTH:
        return "An invite code has 19 letters and digits (dashes do not count)";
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
