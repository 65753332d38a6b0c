// Addresses of either family: what the game's port needs to tell one sender from another.
#include "address.h"

namespace {

// ::ffff:a.b.c.d, as a dual-stack socket shows an IPv4 sender.
bool maps_ipv4(const Ipv6Bytes &bytes)
{
    for (int i = 0; i < 10; ++i)
        if (bytes[i] != 0)
            return false;
    return bytes[10] == 0xff && bytes[11] == 0xff;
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
    if (maps_ipv4(bytes))
        return ipv4(uint32_t(bytes[12]) << 24 | uint32_t(bytes[13]) << 16 |
                    uint32_t(bytes[14]) << 8 | bytes[15]);
    IpAddress address;
    address.v6 = true;
    address.bytes = bytes;
    return address;
}

bool IpAddress::empty() const
{
    return v6 ? bytes == Ipv6Bytes{} : v4 == 0;
}

// Only the family's own field counts: an IPv4 address's bytes are never looked at.
bool operator==(const IpAddress &a, const IpAddress &b)
{
    return a.v6 == b.v6 && (a.v6 ? a.bytes == b.bytes : a.v4 == b.v4);
}

bool operator!=(const IpAddress &a, const IpAddress &b)
{
    return !(a == b);
}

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
