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

#include <mutex>
#include <system_error>
#include <thread>

struct NameLookup::Outcome {
    std::mutex lock;
    bool done = false;
    bool found = false;
    uint32_t ip = 0;
};


void NameLookup::look_up(const std::shared_ptr<Outcome> &outcome, const std::string &name,
                         const Resolver &resolver)
{
    uint32_t ip = 0;
    const bool found = resolver(name, ip);
    std::lock_guard<std::mutex> guard(outcome->lock);
    outcome->found = found;
    outcome->ip = found ? ip : 0;
    outcome->done = true;
}

bool system_resolver(const std::string &name, uint32_t &ip)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *addresses = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &addresses) != 0 || !addresses)
        return false;
    ip = ntohl(reinterpret_cast<const sockaddr_in *>(addresses->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(addresses);
    return true;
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

bool NameLookup::found(uint32_t &ip) const
{
    std::lock_guard<std::mutex> guard(outcome_->lock);
    if (!outcome_->found)
        return false;
    ip = outcome_->ip;
    return true;
}
