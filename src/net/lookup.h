// A host's name looked up on a thread of its own, so that a slow resolver never holds the
// game: the window goes on drawing and ESC still leaves while the name is being found.
#pragma once

#include "address.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The system's resolver (getaddrinfo), IPv4 and IPv6: true and the name's first address,
// in the system's order of preference, when the name is found.
bool system_resolver(const std::string &name, IpAddress &ip);

class NameLookup {
public:
    using Resolver = std::function<bool(const std::string &name, IpAddress &ip)>;

    // Starts the lookup; throws init_error when its thread cannot be started.
    explicit NameLookup(const std::string &name, Resolver resolver = system_resolver);
    // Never waits for the resolver: a lookup still under way finishes on its own, and what
    // it finds is dropped.
    ~NameLookup();
    NameLookup(const NameLookup &) = delete;
    NameLookup &operator=(const NameLookup &) = delete;

    bool done() const;
    // Once done: whether the name was found, and its address.
    bool found(IpAddress &ip) const;

private:
    // Held by the lookup and its thread alike, so that a thread that ends after the lookup
    // is gone writes to nothing freed.
    struct Outcome;
    std::shared_ptr<Outcome> outcome_;

    static void look_up(const std::shared_ptr<Outcome> &outcome, const std::string &name,
                        const Resolver &resolver);
};
