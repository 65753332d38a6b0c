// An endpoint as the system's sockets write it, and back. The game's port is one dual-stack
// socket where the system has IPv6: an IPv4 endpoint is sent to there as its v4-mapped
// IPv6 address (::ffff:a.b.c.d), and an IPv4 sender shows as one.
#pragma once

#include "address.h"

#include <sys/socket.h>

// The address to send to from a socket of this family (AF_INET or AF_INET6); false when
// that socket cannot reach the endpoint (an IPv6 endpoint from an IPv4 socket).
bool socket_address(const Endpoint &to, int family, sockaddr_storage &address,
                    socklen_t &length);
// The endpoint a datagram came from, a v4-mapped sender taken for its IPv4 address.
Endpoint sender_of(const sockaddr_storage &address);
// A socket's family (AF_INET, AF_INET6), AF_UNSPEC when the system will not say.
int socket_family(int socket);
