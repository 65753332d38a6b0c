// Addresses of either family: comparing, writing and reading them, and the blocks that the
// internet cannot reach. The IPv4 side is the invite code's own arithmetic.
#include "address.h"

#include "invite.h"

#include <arpa/inet.h>

#include <algorithm>

namespace {

// ::ffff:0:0/96, where a dual-stack socket shows its IPv4 senders.
const Ipv6Bytes MAPPED_PREFIX = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
const int MAPPED_PREFIX_BITS = 96;

struct Ipv6Block {
    Ipv6Bytes base;
    int bits;
};

const Ipv6Block UNREACHABLE_IPV6_BLOCKS[] = {
    {{}, 128},                                         // :: unspecified
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128},   // ::1 loopback
    {{0xfe, 0x80}, 10},                                // fe80::/10 link-local
    {{0xfc}, 7},                                       // fc00::/7 unique local
    {{0xff}, 8},                                       // ff00::/8 multicast
    {MAPPED_PREFIX, MAPPED_PREFIX_BITS},               // IPv4-mapped
};

bool in_prefix(const Ipv6Bytes &bytes, const Ipv6Bytes &base, int bits)
{
    for (int i = 0; bits > 0; ++i, bits -= 8) {
        const int mask = bits >= 8 ? 0xff : (0xff << (8 - bits)) & 0xff;
        if ((bytes[i] & mask) != (base[i] & mask))
            return false;
    }
    return true;
}

} // namespace

IpAddress IpAddress::ipv4(uint32_t ip)
{
    IpAddress address;
    address.v4 = ip;
    return address;
}

IpAddress IpAddress::ipv6(const Ipv6Bytes &bytes)
{
    if (in_prefix(bytes, MAPPED_PREFIX, MAPPED_PREFIX_BITS))
        return ipv4(uint32_t(bytes[12]) << 24 | uint32_t(bytes[13]) << 16 |
                    uint32_t(bytes[14]) << 8 | bytes[15]);
    IpAddress address;
    address.v6 = true;
    address.bytes = bytes;
    return address;
}

bool IpAddress::empty() const
{
    if (v6)
        return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
    return v4 == 0;
}

bool operator==(const IpAddress &a, const IpAddress &b)
{
    return a.v6 == b.v6 && (a.v6 ? a.bytes == b.bytes : a.v4 == b.v4);
}

bool operator!=(const IpAddress &a, const IpAddress &b)
{
    return !(a == b);
}

// IPv4 addresses first; the field of the other family does not take part.
bool operator<(const IpAddress &a, const IpAddress &b)
{
    if (a.v6 != b.v6)
        return b.v6;
    return a.v6 ? a.bytes < b.bytes : a.v4 < b.v4;
}

bool operator==(const Endpoint &a, const Endpoint &b)
{
    return a.ip == b.ip && a.port == b.port;
}

bool operator!=(const Endpoint &a, const Endpoint &b)
{
    return !(a == b);
}

bool operator<(const Endpoint &a, const Endpoint &b)
{
    if (a.ip != b.ip)
        return a.ip < b.ip;
    return a.port < b.port;
}

std::string ip_text(const IpAddress &ip)
{
    if (!ip.v6)
        return ipv4_text(ip.v4);
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, ip.bytes.data(), text, sizeof text);
    return text;
}

std::string endpoint_text(const Endpoint &endpoint)
{
    const std::string host = ip_text(endpoint.ip);
    return (endpoint.ip.v6 ? "[" + host + "]" : host) + ":" + std::to_string(endpoint.port);
}

bool read_ipv6(const std::string &text, Ipv6Bytes &bytes)
{
    // inet_pton stops at a NUL: "::1\0junk" is not an address.
    if (text.find('\0') != std::string::npos)
        return false;
    Ipv6Bytes read{};
    if (inet_pton(AF_INET6, text.c_str(), read.data()) != 1)
        return false;
    bytes = read;
    return true;
}

bool read_ip(const std::string &text, IpAddress &ip)
{
    uint32_t v4 = 0;
    if (read_ipv4(text, v4)) {
        ip = IpAddress::ipv4(v4);
        return true;
    }
    Ipv6Bytes bytes{};
    if (!read_ipv6(text, bytes))
        return false;
    ip = IpAddress::ipv6(bytes);
    return true;
}

bool unreachable_from_internet(const IpAddress &ip)
{
    if (!ip.v6)
        return ipv4_unreachable_from_internet(ip.v4);
    for (const Ipv6Block &block : UNREACHABLE_IPV6_BLOCKS)
        if (in_prefix(ip.bytes, block.base, block.bits))
            return true;
    return false;
}

bool in_one_unreachable_block(const IpAddress &a, const IpAddress &b)
{
    if (a.v6 != b.v6)
        return false;
    if (!a.v6)
        return ipv4_in_one_unreachable_block(a.v4, b.v4);
    for (const Ipv6Block &block : UNREACHABLE_IPV6_BLOCKS)
        if (in_prefix(a.bytes, block.base, block.bits) && in_prefix(b.bytes, block.base, block.bits))
            return true;
    return false;
}

bool ipv6_global(const Ipv6Bytes &bytes)
{
    return (bytes[0] & 0xe0) == 0x20;
}

IpAddress subscriber_of(const IpAddress &ip)
{
    if (!ip.v6)
        return ip;
    IpAddress prefix = ip;
    std::fill(prefix.bytes.begin() + 8, prefix.bytes.end(), 0);
    return prefix;
}
