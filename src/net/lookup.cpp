// The name's lookup runs on a detached thread: the system's resolver cannot be interrupted,
// and a game that leaves while it waits on a dead name server must not wait with it.
#include "lookup.h"

#include "constants.h"
#include "game_signals.h"

#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

struct NameLookup::Outcome {
    std::mutex lock;
    bool done = false;
    bool found = false;
    IpAddress ip;
};


void NameLookup::look_up(const std::shared_ptr<Outcome> &outcome, const std::string &name,
                         const Resolver &resolver)
{
    IpAddress ip;
    const bool found = resolver(name, ip);
    std::lock_guard<std::mutex> guard(outcome->lock);
    outcome->found = found;
    outcome->ip = found ? ip : IpAddress();
    outcome->done = true;
}

namespace {

// The address a socket address holds, when it is of either family.
bool read_socket_address(const sockaddr &from, IpAddress &ip)
{
    if (from.sa_family == AF_INET) {
        ip = IpAddress::ipv4(ntohl(reinterpret_cast<const sockaddr_in &>(from).sin_addr.s_addr));
        return true;
    }
    if (from.sa_family != AF_INET6)
        return false;
    const in6_addr &address = reinterpret_cast<const sockaddr_in6 &>(from).sin6_addr;
    Ipv6Bytes bytes{};
    std::copy(address.s6_addr, address.s6_addr + bytes.size(), bytes.begin());
    ip = IpAddress::ipv6(bytes);
    return true;
}

} // namespace

// The first address in getaddrinfo's order, which follows the system's preference between
// the families (RFC 6724, /etc/gai.conf).
bool system_resolver(const std::string &name, IpAddress &ip)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *addresses = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &addresses) != 0 || !addresses)
        return false;
    const bool found = read_socket_address(*addresses->ai_addr, ip);
    freeaddrinfo(addresses);
    return found;
}

NameLookup::NameLookup(const std::string &name, Resolver resolver)
    : outcome_(std::make_shared<Outcome>())
{
    // A thread starts with its maker's signal mask: the game's signals are blocked while it
    // is made, so the lookup's thread never has them open, and the mask is put back after.
    const sigset_t signals = game_signals();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &signals, &before);
    try {
        std::thread(&NameLookup::look_up, outcome_, name, std::move(resolver)).detach();
    } catch (const std::system_error &error) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw init_error("Error joining a network game.\n\n",
                         std::string("The thread that finds the host could not be started: ") +
                             error.what());
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

NameLookup::~NameLookup() = default;

bool NameLookup::done() const
{
    std::lock_guard<std::mutex> guard(outcome_->lock);
    return outcome_->done;
}

bool NameLookup::found(IpAddress &ip) const
{
    std::lock_guard<std::mutex> guard(outcome_->lock);
    if (!outcome_->found)
        return false;
    ip = outcome_->ip;
    return true;
}
