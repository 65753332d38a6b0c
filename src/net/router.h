// The host's home router, asked through UPnP to let the other player's UDP packets in.
// The asking happens on a thread of its own, so the menu goes on while the router takes
// its time, and the mapping is removed again when hosting ends.
#pragma once

#include "invite.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

enum router_state {
    ROUTER_ASKING,    // looking for the router, or waiting for its answer
    ROUTER_MAPPED,    // the router forwards its external port to this machine
    ROUTER_NONE,      // no UPnP router answered
    ROUTER_REFUSED,   // the router would not forward any port
    ROUTER_PRIVATE    // the router's own address is not on the internet: another NAT is in between
};

// What the host knows of its router, as plain data.
struct RouterReport {
    router_state state = ROUTER_ASKING;
    int local_port = 0;          // the port the host listens on
    std::string lan_address;     // this machine's IPv4 address on its own network
    uint32_t router_address = 0; // the router's external IPv4 address, once read
    InviteAddress invite;        // the router's external address and port, once mapped
};

// The host's status line while it waits for player 2.
std::string router_status_line(const RouterReport &report);
// The line the host prints once the router has answered (or not), for scripts and chats.
std::string router_announcement(const RouterReport &report);

// Mapping lease asked of the router, renewed at half time while the game hosts.
const int ROUTER_LEASE_SECONDS = 3600;
// Routers that answer do so within this time; none answering is reported then.
const int ROUTER_DISCOVERY_MS = 2000;

class PortMapping {
public:
    // Starts asking the router to forward UDP to this port of this machine.
    explicit PortMapping(int local_port);
    // Removes the mapping (after waiting for an answer under way).
    ~PortMapping();
    PortMapping(const PortMapping &) = delete;
    PortMapping &operator=(const PortMapping &) = delete;

    RouterReport report() const;

private:
    void run();
    void settle(const RouterReport &report);

    mutable std::mutex lock_;   // guards what follows, shared with the thread
    std::condition_variable wake_;
    bool stop_ = false;
    RouterReport report_;
    std::thread thread_;
};
