// An endpoint as the system's sockets write it, and back.
#include "socket_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

// Converts between the host-order IPv4 numbers and ports of an Endpoint and the network-order
// structures that sockets use. To send, the family from socket_family goes into socket_address,
// whose address and length then go to sendto; sender_of makes the way back for a received
// datagram.
bool socket_address(const Endpoint &to, int family, sockaddr_storage &address,
                    socklen_t &length)
{
    // The zeroes set here also serve as the first ten bytes of a v4-mapped address, and as an IPv6
    // address's flow label and scope.
    address = {};
    if (family == AF_INET && !to.ip.v6) {
        auto *const v4 = reinterpret_cast<sockaddr_in *>(&address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(to.port);
        v4->sin_addr.s_addr = htonl(to.ip.v4);
        length = sizeof *v4;
        return true;
    }
    // This also turns away AF_UNSPEC, socket_family's answer on failure; length is then left
    // unset.
    if (family != AF_INET6)
        return false;
    auto *const v6 = reinterpret_cast<sockaddr_in6 *>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(to.port);
    uint8_t *const bytes = v6->sin6_addr.s6_addr;
    if (to.ip.v6) {
        std::copy(to.ip.bytes.begin(), to.ip.bytes.end(), bytes);
    } else {
        bytes[10] = bytes[11] = 0xff;
        // Highest byte first: 0xC0000201 puts 192, 0, 2, 1 into bytes 12 to 15.
        for (int i = 0; i < 4; ++i)
            bytes[12 + i] = static_cast<uint8_t>(to.ip.v4 >> (24 - 8 * i));
    }
    length = sizeof *v6;
    return true;
}

Endpoint sender_of(const sockaddr_storage &address)
{
    // Any other family returns this endpoint as constructed.
    Endpoint sender;
    if (address.ss_family == AF_INET6) {
        const auto *const v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        Ipv6Bytes bytes;
        std::copy(v6->sin6_addr.s6_addr, v6->sin6_addr.s6_addr + 16, bytes.begin());
        sender.ip = IpAddress::ipv6(bytes);
        sender.port = ntohs(v6->sin6_port);
    } else if (address.ss_family == AF_INET) {
        const auto *const v4 = reinterpret_cast<const sockaddr_in *>(&address);
        sender.ip = IpAddress::ipv4(ntohl(v4->sin_addr.s_addr));
        sender.port = ntohs(v4->sin_port);
    }
    return sender;
}

int socket_family(int socket)
{
    int family = AF_UNSPEC;
    socklen_t length = sizeof family;
    if (getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &family, &length) != 0)
        return AF_UNSPEC;
    return family;
}
