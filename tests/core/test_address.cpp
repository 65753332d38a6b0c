// Addresses of both families: written and read back, the forms that are not addresses, an
// IPv4 sender seen through a dual-stack socket, the IPv6 blocks the internet cannot reach,
// and the /64 by which a host counts a home's tries.
#include <gtest/gtest.h>

#include "address.h"

#include <iterator>
#include <set>
#include <string>

namespace {

IpAddress ip_of(const char *text)
{
    IpAddress ip;
    EXPECT_TRUE(read_ip(text, ip)) << text;
    return ip;
}

// Every written form reads back to one address, and that is written in the shortest form.
TEST(Address, ReadsAndWritesBothFamilies)
{
    const struct {
        const char *typed;
        bool v6;
        const char *written;
    } cases[] = {
        {"11.0.0.1", false, "11.0.0.1"},
        {"0.0.0.0", false, "0.0.0.0"},
        {"2001:db8::10", true, "2001:db8::10"},
        {"2001:0DB8:0000:0000:0000:0000:0000:0010", true, "2001:db8::10"},
        {"::1", true, "::1"},
        {"::", true, "::"},
        {"fe80::1:2", true, "fe80::1:2"},
        // A dual-stack socket shows an IPv4 sender so: it is the IPv4 address.
        {"::ffff:11.0.0.1", false, "11.0.0.1"},
        {"::ffff:b00:1", false, "11.0.0.1"},
    };
    for (const auto &c : cases) {
        const IpAddress ip = ip_of(c.typed);
        EXPECT_EQ(ip.v6, c.v6) << c.typed;
        EXPECT_EQ(ip_text(ip), c.written) << c.typed;
        EXPECT_EQ(ip_of(c.written), ip) << c.typed;
    }
    for (const char *bad : {"", "[::1]", "::1%lo", "2001:db8::1::2", "2001:db8:0:0:0:0:0:0:1",
                            "gggg::1", "1.2.3", "256.0.0.1", "::1 ", "localhost", ":::"}) {
        IpAddress ip = IpAddress::ipv4(7);
        EXPECT_FALSE(read_ip(bad, ip)) << bad;
        EXPECT_EQ(ip, IpAddress::ipv4(7)) << "a refused text changed the address: " << bad;
    }
    Ipv6Bytes bytes{};
    EXPECT_FALSE(read_ipv6("11.0.0.1", bytes));
    EXPECT_FALSE(read_ipv6(std::string("::1\0junk", 8), bytes));
}

TEST(Address, EndpointsAreWrittenWithBracketsAroundIpv6)
{
    EXPECT_EQ(endpoint_text({ip_of("11.0.0.1"), 4977}), "11.0.0.1:4977");
    EXPECT_EQ(endpoint_text({ip_of("2001:db8::10"), 4977}), "[2001:db8::10]:4977");
    EXPECT_EQ(endpoint_text({ip_of("::ffff:11.0.0.1"), 1}), "11.0.0.1:1");
}

// A table keyed by endpoints holds one entry per address and port: the field of the other
// family never tells two apart, and an IPv4 address never equals an IPv6 one.
TEST(Address, EndpointsCompareByFamilyAddressAndPort)
{
    IpAddress v4_with_leftovers = ip_of("11.0.0.1");
    v4_with_leftovers.bytes[0] = 0x20;
    IpAddress v6_with_leftovers = ip_of("2001:db8::10");
    v6_with_leftovers.v4 = 99;
    const Endpoint endpoints[] = {
        {ip_of("11.0.0.1"), 4977},     {v4_with_leftovers, 4977},   {ip_of("11.0.0.1"), 4978},
        {ip_of("11.0.0.2"), 4977},     {ip_of("2001:db8::10"), 4977}, {v6_with_leftovers, 4977},
        {ip_of("2001:db8::11"), 4977}, {ip_of("::b00:1"), 4977},
    };
    const std::set<Endpoint> table(std::begin(endpoints), std::end(endpoints));
    EXPECT_EQ(table.size(), 6u);
    // Equal, and neither before the other, go together, for addresses and endpoints alike.
    for (const Endpoint &a : endpoints)
        for (const Endpoint &b : endpoints) {
            EXPECT_EQ(a == b, !(a < b) && !(b < a)) << endpoint_text(a) << " " << endpoint_text(b);
            EXPECT_EQ(a.ip == b.ip, !(a.ip < b.ip) && !(b.ip < a.ip)) << endpoint_text(a) << " " << endpoint_text(b);
            EXPECT_NE(a == b, a != b);
        }
    EXPECT_EQ(table.count({ip_of("::ffff:11.0.0.1"), 4977}), 1u);
    EXPECT_NE(ip_of("::b00:1"), ip_of("11.0.0.1"));
    EXPECT_TRUE(IpAddress().empty());
    EXPECT_TRUE(ip_of("::").empty());
    EXPECT_FALSE(ip_of("::1").empty());
}

TEST(Address, Ipv6TheInternetCannotReach)
{
    const struct {
        const char *ip;
        bool unreachable;
        bool global;   // 2000::/3, as an invite code may carry
    } cases[] = {
        {"::", true, false},
        {"::1", true, false},
        {"fe80::1", true, false},
        {"febf:ffff::1", true, false},
        {"fec0::1", false, false},
        {"fc00::1", true, false},
        {"fd12:3456::1", true, false},
        {"ff02::1", true, false},
        {"2001:db8::10", false, true},
        {"2a00:1450::1", false, true},
        {"2000::", false, true},
        {"3fff:ffff::1", false, true},
        {"4000::1", false, false},
        {"1fff:ffff::1", false, false},
    };
    for (const auto &c : cases) {
        const IpAddress ip = ip_of(c.ip);
        EXPECT_EQ(unreachable_from_internet(ip), c.unreachable) << c.ip;
        EXPECT_EQ(ipv6_global(ip.bytes), c.global) << c.ip;
    }
    // IPv4 addresses are judged as the invite code judges them, mapped ones too.
    EXPECT_TRUE(unreachable_from_internet(ip_of("192.168.1.2")));
    EXPECT_TRUE(unreachable_from_internet(ip_of("::ffff:192.168.1.2")));
    EXPECT_FALSE(unreachable_from_internet(ip_of("11.0.0.1")));
    // An IPv6 address made without IpAddress::ipv6 that still holds a mapped IPv4 one.
    IpAddress mapped;
    mapped.v6 = true;
    mapped.bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 11, 0, 0, 1};
    EXPECT_TRUE(unreachable_from_internet(mapped));
}

TEST(Address, AddressesInOneUnreachableBlock)
{
    const struct {
        const char *a, *b;
        bool together;
    } cases[] = {
        {"fe80::1", "fe80::2:3", true},
        {"fd00::2", "fc12::9", true},
        {"fe80::1", "fd00::1", false},
        {"2001:db8::1", "2001:db8::2", false},
        {"192.168.1.2", "192.168.7.9", true},
        {"192.168.1.2", "fd00::1", false},
        {"10.0.0.2", "fe80::1", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(in_one_unreachable_block(ip_of(c.a), ip_of(c.b)), c.together) << c.a << " " << c.b;
        EXPECT_EQ(in_one_unreachable_block(ip_of(c.b), ip_of(c.a)), c.together) << c.b << " " << c.a;
    }
}

// A home picks any address in its /64: all of them are one subscriber; an IPv4 address is
// one whole.
TEST(Address, SubscribersAreIpv6PrefixesAndIpv4Addresses)
{
    EXPECT_EQ(subscriber_of(ip_of("2001:db8:1:2:aaaa::1")), ip_of("2001:db8:1:2::"));
    EXPECT_EQ(subscriber_of(ip_of("2001:db8:1:2:ffff:ffff:ffff:ffff")), ip_of("2001:db8:1:2::"));
    EXPECT_NE(subscriber_of(ip_of("2001:db8:1:3::1")), subscriber_of(ip_of("2001:db8:1:2::1")));
    EXPECT_EQ(subscriber_of(ip_of("11.0.0.1")), ip_of("11.0.0.1"));
    EXPECT_NE(subscriber_of(ip_of("11.0.0.1")), subscriber_of(ip_of("11.0.0.2")));
}

} // namespace
