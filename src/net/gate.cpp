// The game's one UDP port with ENet behind it: the table of aliases, the port's socket, and
// the loopback socket of each alias.
#include "gate.h"

#include "constants.h"
#include "socket_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

namespace {

// Alias addresses run from 127.0.0.2 to 127.0.255.254: 127.0.0.1 is ENet's own, and an
// address ending in 0 or 255 looks like a network's or a broadcast to some code.
const uint32_t FIRST_ALIAS_IP = 0x7f000002;
const uint32_t LAST_ALIAS_IP = 0x7f00fffe;
const std::size_t ALIAS_IPS = 256 * 254 - 1;

// ENet gives its own sockets buffers of this size; the port was ENet's socket before.
const int SOCKET_BUFFER_BYTES = 256 * 1024;

bool alias_ip_allowed(uint32_t ip)
{
    const uint32_t last = ip & 0xff;
    return last != 0 && last != 255 && ip != INADDR_LOOPBACK;
}

void size_buffers(int socket)
{
    // Smaller buffers only lose more of a burst; the port works without.
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &SOCKET_BUFFER_BYTES, sizeof SOCKET_BUFFER_BYTES);
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &SOCKET_BUFFER_BYTES, sizeof SOCKET_BUFFER_BYTES);
}

// The port on every address of both families; -1 with errno when it cannot be had.
int open_dual_stack(int port)
{
    const int socket = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    const int off = 0;
    sockaddr_in6 any = {};
    any.sin6_family = AF_INET6;
    any.sin6_port = htons(static_cast<uint16_t>(port));
    any.sin6_addr = in6addr_any;
    if (setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0 &&
        bind(socket, reinterpret_cast<const sockaddr *>(&any), sizeof any) == 0)
        return socket;
    const int error = errno;
    close(socket);
    errno = error;
    return -1;
}

int open_ipv4(int port)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<uint16_t>(port));
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(socket, reinterpret_cast<const sockaddr *>(&any), sizeof any) == 0)
        return socket;
    close(socket);
    return -1;
}

sockaddr_in loopback_address(const LoopbackAddress &loopback)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(loopback.port);
    address.sin_addr.s_addr = htonl(loopback.ip);
    return address;
}

// One datagram waiting on a socket: its size, or -1 when none is (or the system failed).
// A longer one than the buffer is read whole and dropped: it comes back as size 0 and
// dropped true.
ssize_t receive(int socket, uint8_t (&data)[GATE_DATAGRAM_MOST], sockaddr_storage &from,
                bool &dropped)
{
    for (;;) {
        socklen_t length = sizeof from;
        const ssize_t size = recvfrom(socket, data, sizeof data, MSG_TRUNC,
                                      reinterpret_cast<sockaddr *>(&from), &length);
        if (size < 0 && errno == EINTR)
            continue;
        dropped = size > static_cast<ssize_t>(sizeof data);
        return dropped ? 0 : size;
    }
}

} // namespace

bool operator==(const LoopbackAddress &a, const LoopbackAddress &b)
{
    return a.ip == b.ip && a.port == b.port;
}

AliasTable::AliasTable(std::size_t most) : entries_(std::min(most, ALIAS_IPS))
{
}

int AliasTable::find(const Endpoint &remote) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].used && entries_[i].remote == remote)
            return static_cast<int>(i);
    return -1;
}

int AliasTable::find(const LoopbackAddress &alias) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].used && entries_[i].alias == alias)
            return static_cast<int>(i);
    return -1;
}

int AliasTable::add(const Endpoint &remote, uint32_t now)
{
    const int known = find(remote);
    if (known >= 0)
        return known;
    const auto free = std::find_if(entries_.begin(), entries_.end(),
                                   [](const Entry &entry) { return !entry.used; });
    if (free == entries_.end())
        return -1;
    const auto shared = alias_ips_.find(remote.ip);
    const uint32_t alias_ip = shared != alias_ips_.end() ? shared->second : free_alias_ip();
    alias_ips_[remote.ip] = alias_ip;
    free->used = true;
    free->remote = remote;
    free->alias = LoopbackAddress{alias_ip, 0};
    free->last_used = now;
    return static_cast<int>(free - entries_.begin());
}

// The lowest alias address no remote IP has: there is one, for there are no more slots
// than addresses.
uint32_t AliasTable::free_alias_ip() const
{
    std::set<uint32_t> taken;
    for (const auto &held : alias_ips_)
        taken.insert(held.second);
    uint32_t ip = FIRST_ALIAS_IP;
    while (ip < LAST_ALIAS_IP && (!alias_ip_allowed(ip) || taken.count(ip) != 0))
        ++ip;
    return ip;
}

void AliasTable::set_port(int slot, uint16_t port)
{
    entries_[slot].alias.port = port;
}

void AliasTable::touch(int slot, uint32_t now)
{
    entries_[slot].last_used = now;
}

void AliasTable::remove(int slot)
{
    Entry &entry = entries_[slot];
    entry.used = false;
    const bool shared = std::any_of(entries_.begin(), entries_.end(), [&](const Entry &other) {
        return other.used && other.remote.ip == entry.remote.ip;
    });
    if (!shared)
        alias_ips_.erase(entry.remote.ip);
}

const Endpoint &AliasTable::endpoint(int slot) const
{
    return entries_[slot].remote;
}

LoopbackAddress AliasTable::alias(int slot) const
{
    return entries_[slot].alias;
}

uint32_t AliasTable::last_used(int slot) const
{
    return entries_[slot].last_used;
}

std::vector<int> AliasTable::slots() const
{
    std::vector<int> used;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].used)
            used.push_back(static_cast<int>(i));
    return used;
}

std::size_t AliasTable::size() const
{
    return slots().size();
}

Gate::Gate(int port, std::size_t most) : table_(most)
{
    if (port >= 0 && port <= 65535) {
        socket_ = open_dual_stack(port);
        dual_stack_ = socket_ >= 0;
        // A system without IPv6 says so by the family, or by having no address of it.
        if (socket_ < 0 && (errno == EAFNOSUPPORT || errno == EADDRNOTAVAIL))
            socket_ = open_ipv4(port);
    }
    sockaddr_storage bound = {};
    socklen_t length = sizeof bound;
    if (socket_ < 0 || getsockname(socket_, reinterpret_cast<sockaddr *>(&bound), &length) != 0) {
        if (socket_ >= 0)
            close(socket_);
        throw init_error("Error hosting a network game.\n\n",
                         "UDP port " + std::to_string(port) + " cannot be used");
    }
    size_buffers(socket_);
    port_ = sender_of(bound).port;
}

Gate::~Gate()
{
    for (int slot : table_.slots())
        close_alias(slot);
    close(socket_);
}

void Gate::behind(const LoopbackAddress &enet)
{
    enet_ = enet;
}

bool Gate::alias_for(const Endpoint &remote, LoopbackAddress &alias, uint32_t now)
{
    int slot = table_.find(remote);
    if (slot < 0)
        slot = open_alias(remote, now);
    if (slot < 0)
        return false;
    alias = table_.alias(slot);
    return true;
}

bool Gate::endpoint_of(const LoopbackAddress &alias, Endpoint &remote) const
{
    const int slot = table_.find(alias);
    if (slot < 0)
        return false;
    remote = table_.endpoint(slot);
    return true;
}

// A slot and its socket on the alias address, the kernel choosing the port; -1 when the
// table is full, the port cannot reach the endpoint, or the system gives no socket.
int Gate::open_alias(const Endpoint &remote, uint32_t now)
{
    sockaddr_storage reachable;
    socklen_t reachable_length;
    if (remote.port == 0 || remote.ip.empty() ||
        !socket_address(remote, dual_stack_ ? AF_INET6 : AF_INET, reachable, reachable_length))
        return -1;
    const int slot = table_.add(remote, now);
    if (slot < 0)
        return -1;
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback_address(table_.alias(slot));
    socklen_t length = sizeof address;
    if (socket < 0 || bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (socket >= 0)
            close(socket);
        table_.remove(slot);
        return -1;
    }
    size_buffers(socket);
    table_.set_port(slot, ntohs(address.sin_port));
    if (alias_sockets_.size() <= static_cast<std::size_t>(slot))
        alias_sockets_.resize(slot + 1, -1);
    alias_sockets_[slot] = socket;
    return slot;
}

void Gate::close_alias(int slot)
{
    close(alias_sockets_[slot]);
    alias_sockets_[slot] = -1;
    table_.remove(slot);
}

void Gate::wait(int enet_socket, int ms)
{
    std::vector<pollfd> sockets = {{socket_, POLLIN, 0}};
    if (enet_socket >= 0)
        sockets.push_back({enet_socket, POLLIN, 0});
    for (int socket : alias_sockets_)
        if (socket >= 0)
            sockets.push_back({socket, POLLIN, 0});
    poll(sockets.data(), sockets.size(), ms);
}

void Gate::pump(const Hear &hear, uint32_t now)
{
    hear_port(hear, now);
    for (int slot : table_.slots())
        drain_alias(slot, now);
}

// What came to the port, from anyone on the internet: each datagram is shown to the link,
// and reaches ENet only if the link lets it, from its sender's alias.
void Gate::hear_port(const Hear &hear, uint32_t now)
{
    uint8_t data[GATE_DATAGRAM_MOST];
    const sockaddr_in enet = loopback_address(enet_);
    for (int read = 0; read < GATE_PUMP_MOST; ++read) {
        sockaddr_storage from = {};
        bool dropped = false;
        const ssize_t size = receive(socket_, data, from, dropped);
        if (size < 0)
            return;
        if (dropped)
            continue;
        const Endpoint sender = sender_of(from);
        const datagram_verdict verdict = hear(sender, data, static_cast<std::size_t>(size));
        if (verdict == DATAGRAM_SWALLOWED || enet_.port == 0)
            continue;
        int slot = table_.find(sender);
        if (slot < 0 && verdict == DATAGRAM_ADMITTED)
            slot = open_alias(sender, now);
        if (slot < 0)
            continue;
        sendto(alias_sockets_[slot], data, static_cast<std::size_t>(size), 0,
               reinterpret_cast<const sockaddr *>(&enet), sizeof enet);
        table_.touch(slot, now);
    }
}

// What ENet sent to an alias leaves the port for the alias's endpoint; anything else that
// reached the alias's socket (only this machine can send to it) is dropped.
void Gate::drain_alias(int slot, uint32_t now)
{
    sockaddr_storage to;
    socklen_t to_length;
    if (!socket_address(table_.endpoint(slot), dual_stack_ ? AF_INET6 : AF_INET, to, to_length))
        return;
    uint8_t data[GATE_DATAGRAM_MOST];
    for (int read = 0; read < GATE_PUMP_MOST; ++read) {
        sockaddr_storage from = {};
        bool dropped = false;
        const ssize_t size = receive(alias_sockets_[slot], data, from, dropped);
        if (size < 0)
            return;
        const Endpoint sender = sender_of(from);
        if (dropped || enet_.port == 0 || sender != Endpoint{IpAddress::ipv4(enet_.ip), enet_.port})
            continue;
        sendto(socket_, data, static_cast<std::size_t>(size), 0,
               reinterpret_cast<const sockaddr *>(&to), to_length);
        table_.touch(slot, now);
    }
}

void Gate::forget_unused(const std::function<bool(const LoopbackAddress &)> &in_use,
                         uint32_t now, uint32_t idle_ms)
{
    for (int slot : table_.slots())
        if (!in_use(table_.alias(slot)) && now - table_.last_used(slot) >= idle_ms)
            close_alias(slot);
}
