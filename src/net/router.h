// A player's home router, asked through UPnP and through NAT-PMP at once to let the other
// player's UDP packets in: the host's, for its invite code, and the guest's, for its reply
// code when the host's router opens nothing. Home routers offer one way, the other or
// both. Each way of asking has a thread of its own, so the game goes on while the router
// takes its time; the first mapping made is used, and every mapping is removed again when
// the game ends, however it ends.
#pragma once

#include "invite.h"
#include "stun.h"

#include <memory>
#include <string>

enum router_state {
    ROUTER_ASKING,    // looking for the router, or waiting for its answer
    ROUTER_MAPPED,    // the router forwards its external port to this machine
    ROUTER_NONE,      // no router answered, neither by UPnP nor by NAT-PMP
    ROUTER_REFUSED,   // the router would not forward any port
    ROUTER_PRIVATE,   // the router's own address is not on the internet: another NAT is in between
    ROUTER_LOST       // the router forwarded the port but no longer does; the game keeps asking
};

// The way the router answered.
enum router_protocol {
    PROTOCOL_NONE,    // not answered (yet)
    PROTOCOL_UPNP,    // UPnP's Internet Gateway Device
    PROTOCOL_NATPMP   // NAT-PMP
};

// What the host knows of its router, as plain data.
struct RouterReport {
    router_state state = ROUTER_ASKING;
    router_protocol protocol = PROTOCOL_NONE; // the way that mapped, or that answered no
    int local_port = 0;          // the port the host listens on
    std::string lan_address;     // this machine's IPv4 address on its own network
    uint32_t router_address = 0; // the router's external IPv4 address, once read
    InviteAddress invite;        // the router's external address and port, once mapped
    bool for_guest = false;      // asked for a guest's reply code: nothing is announced
};

// Whom a mapping is asked for: the host, whose invite code it makes and whose router's
// answers are printed for scripts and chats, or a guest, whose reply code tells it.
enum mapping_for { MAPPING_FOR_HOST, MAPPING_FOR_GUEST };

// The way of asking the router, in words: "UPnP" or "NAT-PMP".
const char *protocol_name(router_protocol protocol);
// The host's status line while it waits for player 2.
std::string router_status_line(const RouterReport &report);
// The line the host prints whenever the router's answer changes, for scripts and chats.
std::string router_announcement(const RouterReport &report);

// How player 2 reaches the host, from what its router and the STUN servers said.
struct HostReach {
    std::string code;          // the invite code, when the host has one to give
    std::string status;        // the host's status line while it waits
    std::string announcement;  // a line for standard output decided by the STUN servers'
                               // answer, empty when the router's own lines say it all
    bool reply_wanted = false; // the invite code out asks player 2 for a reply code
};

// A router that forwards the port gives the plain invite code; otherwise the code asks for
// a reply code, of the address the STUN servers saw (behind a router that gives every
// destination a port of its own, the first server's: a guest whose router maps a port
// still gets in), of the router's own outside address where no server answered, or of
// IPv6 alone; with none of these there is no code, and the status line says why. Every
// code carries the host's global IPv6 address and port (ipv6), when it has one. router:
// none when it was not asked.
HostReach host_reach(const RouterReport *router, const StunReport &stun, int local_port,
                     uint64_t invite_secret, const Endpoint &ipv6 = Endpoint());

// What the host says instead of punching, for a reply code that leaves it no way to the
// guest (no mapping, no outside port, no IPv6): whose router to open, its own UDP port
// local_port or player 2's by UPnP. Empty for a reply code the host can use.
std::string reply_dead_end(const ReplyAddress &guest, const StunReport &host, int local_port);

// Mapping lease asked of the router, renewed at half time while the game hosts.
const int ROUTER_LEASE_SECONDS = 3600;
// A renewal that failed is asked again this soon (or at half a shorter lease). The
// mapping counts as lost once the router has it for someone else, or no renewal has
// gone through for a whole lease.
const int ROUTER_RETRY_SECONDS = 30;
// Routers that answer do so within this time; none answering is reported then. A NAT-PMP
// request unanswered in this time counts as not answered, and so does one to renew it.
const int ROUTER_DISCOVERY_MS = 2000;
// The longest the game waits for the router as it stops hosting: the thread goes on alone
// after that, and still removes a mapping the router grants it later.
const int ROUTER_PARTING_MS = 500;

// The lease to ask for: ROUTER_LEASE_SECONDS, or the seconds that the environment's
// ROVODORUVO_ROUTER_LEASE gives, for tests of the renewal that cannot wait half an hour.
int router_lease_seconds();

struct PortMappingState;

class PortMapping {
public:
    // Starts asking the router to forward UDP to this port of this machine (a port the
    // game has bound already).
    // The invite code it shows carries the host's secret (a guest's has none).
    // ipv6: the host's global IPv6 address and port, which the invite code carries too;
    // empty when it has none.
    PortMapping(int local_port, uint64_t invite_secret, const Endpoint &ipv6 = Endpoint(),
                int lease_seconds = router_lease_seconds(), mapping_for who = MAPPING_FOR_HOST);
    // Removes the mapping, waiting at most ROUTER_PARTING_MS for the router.
    ~PortMapping();
    PortMapping(const PortMapping &) = delete;
    PortMapping &operator=(const PortMapping &) = delete;

    RouterReport report() const;

private:
    std::shared_ptr<PortMappingState> state_;   // shared with the thread, which may outlive this
};

// For a way out that runs no destructor (the X server lost, then _exit): the mapping of the
// PortMapping alive, if any, is removed as its destructor would, waiting at most
// ROUTER_PARTING_MS. Safe from any thread, at any moment.
void remove_port_mapping_now();
