// Addresses of either family, as the game passes them between its codes, its status line
// and its network link: an IPv4 address, or an IPv6 one, and a UDP port with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using Ipv6Bytes = std::array<uint8_t, 16>;

struct IpAddress {
    bool v6 = false;
    uint32_t v4 = 0;       // IPv4, the first number in the top byte
    Ipv6Bytes bytes{};     // IPv6, in network order

    static IpAddress ipv4(uint32_t ip);
    // An IPv4-mapped IPv6 address (::ffff:a.b.c.d), as a dual-stack socket shows an IPv4
    // sender, is taken for the IPv4 address it maps.
    static IpAddress ipv6(const Ipv6Bytes &bytes);
    // No address: 0.0.0.0, or :: for IPv6.
    bool empty() const;
};

bool operator==(const IpAddress &a, const IpAddress &b);
bool operator!=(const IpAddress &a, const IpAddress &b);
bool operator<(const IpAddress &a, const IpAddress &b);

struct Endpoint {
    IpAddress ip;
    uint16_t port = 0;
};

bool operator==(const Endpoint &a, const Endpoint &b);
bool operator!=(const Endpoint &a, const Endpoint &b);
bool operator<(const Endpoint &a, const Endpoint &b);

// "11.0.0.1" or "2001:db8::10" (the shortest form).
std::string ip_text(const IpAddress &ip);
// "11.0.0.1:4978" or "[2001:db8::10]:4978".
std::string endpoint_text(const Endpoint &endpoint);
// An IPv6 address in any of its written forms, without brackets; false for anything else.
bool read_ipv6(const std::string &text, Ipv6Bytes &bytes);
// Four decimal numbers, or an IPv6 address.
bool read_ip(const std::string &text, IpAddress &ip);

// Addresses that the internet cannot reach. IPv4: as ipv4_unreachable_from_internet. IPv6:
// the unspecified and loopback addresses, link-local (fe80::/10), unique local (fc00::/7),
// multicast (ff00::/8), and IPv4-mapped ones.
bool unreachable_from_internet(const IpAddress &ip);
// Whether two addresses lie in one of those blocks together: a datagram between them may
// have come across one home's own network.
bool in_one_unreachable_block(const IpAddress &a, const IpAddress &b);
// A global unicast IPv6 address (2000::/3), as the invite code may carry.
bool ipv6_global(const Ipv6Bytes &bytes);
// The part of an address that one subscriber holds, by which the host counts a source's
// tries: an IPv4 address whole, an IPv6 address's /64 (a home is given a whole /64 or more,
// and picks any address in it).
IpAddress subscriber_of(const IpAddress &ip);
