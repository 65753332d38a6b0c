// The host's router through miniupnpc: discovery, the external address, the UDP mapping
// with its lease, its renewal, and its removal.
#include "router.h"

#include "game_signals.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// How the mapping shows in the router's own table.
const char *const MAPPING_DESCRIPTION = "Rovodoruvo network game";
const char *const GATEWAY_TYPE = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
// A router that will not give the host's own port is asked for a few above it.
const int OTHER_PORTS_TRIED = 8;
// UPnP's answer of a router that keeps mappings only for ever.
const int ONLY_PERMANENT_LEASES = 725;

std::string join_command(const std::string &target)
{
    return "rovodoruvo --join " + target;
}

// The host's IPv6 address and port into its code, when it has one.
void add_ipv6(InviteAddress &invite, const Endpoint &ipv6)
{
    invite.has_ipv6 = ipv6.ip.v6 && !ipv6.ip.empty();
    if (!invite.has_ipv6)
        return;
    invite.ipv6 = ipv6.ip.bytes;
    invite.ipv6_port = ipv6.port;
}

std::string invite_announcement(const InviteAddress &invite)
{
    const std::string code = encode_invite(invite);
    return "Invite code: " + code + "  (player 2 types: " + join_command(code) + ")";
}

std::string local_join(const RouterReport &report)
{
    if (report.lan_address.empty())
        return "no other machine can join";
    return "players on this network join with " +
           join_command(report.lan_address + ":" + std::to_string(report.local_port));
}

// The first IPv4 address of a working network interface other than loopback.
std::string lan_address_of_this_machine()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return "";
    std::string found;
    for (const ifaddrs *entry = list; entry && found.empty(); entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
        found = ipv4_text(ntohl(address->sin_addr.s_addr));
    }
    freeifaddrs(list);
    return found;
}

// A router found and described by miniupnpc, freed with it.
struct Gateway {
    UPNPUrls urls = {};
    IGDdatas data = {};
    char lan_address[64] = "";
    bool found = false;

    Gateway()
    {
        // One search, for the first version of the gateway that every version answers to:
        // miniupnpc waits the whole time for each kind of device it searches.
        int error = 0;
        UPNPDev *devices = upnpDiscoverDevice(GATEWAY_TYPE, ROUTER_DISCOVERY_MS, nullptr, nullptr,
                                              UPNP_LOCAL_PORT_ANY, 0, 2, &error);
        if (!devices)
            return;
#if MINIUPNPC_API_VERSION >= 18
        // miniupnpc 2.2.8 and later also give the router's own address, which the game
        // reads itself. 1: a connected gateway; 2: one whose own address is private (the
        // game says so itself); 3: one that says it is not connected, but may still map;
        // 4: some other UPnP device, whose URLs are not a gateway's; -1: an error.
        char wan_address[64] = "";
        const int kind = UPNP_GetValidIGD(devices, &urls, &data, lan_address, sizeof lan_address,
                                          wan_address, sizeof wan_address);
        found = kind >= 1 && kind <= 3;
#else
        // 1: a gateway that is connected, 2: one that says it is not, but may still map;
        // 3 is some other UPnP device and leaves the URLs empty of a gateway's.
        const int kind = UPNP_GetValidIGD(devices, &urls, &data, lan_address, sizeof lan_address);
        found = kind == 1 || kind == 2;
#endif
        freeUPNPDevlist(devices);
        if (kind > 0 && !found)
            FreeUPNPUrls(&urls);
    }
    ~Gateway()
    {
        if (found)
            FreeUPNPUrls(&urls);
    }
    Gateway(const Gateway &) = delete;
    Gateway &operator=(const Gateway &) = delete;

    bool external_address(uint32_t &ip)
    {
        char text[40] = "";
        return UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, text) ==
                   UPNPCOMMAND_SUCCESS &&
               read_ipv4(text, ip);
    }

    // Asks for the mapping with this lease, or for ever where the router keeps mappings
    // only for ever (lease is then 0). Renewing is asking again: routers let a machine
    // overwrite its own mappings.
    bool add(int external_port, int local_port, int &lease)
    {
        int answer = add_once(external_port, local_port, lease);
        if (answer == ONLY_PERMANENT_LEASES && lease != 0) {
            lease = 0;
            answer = add_once(external_port, local_port, lease);
        }
        return answer == UPNPCOMMAND_SUCCESS;
    }

    // Whether the router already forwards this port elsewhere: to another machine, or to
    // another program here. Routers let a machine overwrite its own mappings, so the
    // game looks before it asks.
    bool taken(int external_port, int local_port)
    {
        const std::string outside = std::to_string(external_port);
        char client[16] = "", port[6] = "", description[80] = "", enabled[4] = "", lease[16] = "";
        if (UPNP_GetSpecificPortMappingEntry(urls.controlURL, data.first.servicetype,
                                             outside.c_str(), "UDP", nullptr, client, port,
                                             description, enabled, lease) != UPNPCOMMAND_SUCCESS)
            return false;
        return std::string(client) != lan_address || std::atoi(port) != local_port;
    }

    void remove(int external_port)
    {
        const std::string outside = std::to_string(external_port);
        UPNP_DeletePortMapping(urls.controlURL, data.first.servicetype, outside.c_str(), "UDP",
                               nullptr);
    }

private:
    int add_once(int external_port, int local_port, int lease)
    {
        const std::string outside = std::to_string(external_port);
        const std::string inside = std::to_string(local_port);
        const std::string duration = std::to_string(lease);
        return UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, outside.c_str(),
                                   inside.c_str(), lan_address, MAPPING_DESCRIPTION, "UDP",
                                   nullptr, duration.c_str());
    }
};

// Asks for the host's own port outside, then for a few others not taken; the lease the router
// took lands in lease (0 where it keeps mappings only for ever). Returns the port, or 0.
int map_some_port(Gateway &gateway, int local_port, int &lease)
{
    const int asked = lease;
    for (int offset = 0; offset <= OTHER_PORTS_TRIED; ++offset) {
        const int external = local_port + offset;
        if (external > 65535)
            break;
        if (gateway.taken(external, local_port))
            continue;
        lease = asked;
        if (gateway.add(external, local_port, lease))
            return external;
    }
    return 0;
}

} // namespace

// What the game and the router's thread share. The thread holds it for as long as it runs,
// so the game may stop waiting for the router without anything freed under the thread.
struct PortMappingState {
    std::mutex lock;               // guards what follows
    std::condition_variable wake;  // stop raised, or finished
    bool stop = false;             // the game no longer hosts
    bool finished = false;         // the thread has removed its mapping, or made none
    RouterReport report;
};

namespace {

// The PortMapping alive, for the way out that runs no destructor.
std::mutex live_lock;
std::weak_ptr<PortMappingState> live;

// Tells the thread to stop and gives it ROUTER_PARTING_MS at most to remove its mapping.
void stop_asking(PortMappingState &state)
{
    std::unique_lock<std::mutex> guard(state.lock);
    state.stop = true;
    state.wake.notify_all();
    state.wake.wait_for(guard, std::chrono::milliseconds(ROUTER_PARTING_MS),
                        [&] { return state.finished; });
}

// The router's thread: asks for the mapping, renews it while the game hosts, and removes it.
class RouterThread {
public:
    RouterThread(std::shared_ptr<PortMappingState> state, int lease)
        : state_(std::move(state)), asked_lease_(lease), lease_(lease)
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        report_ = state_->report;
    }

    void run()
    {
        if (map())
            keep();
        if (external_ != 0)
            remove();
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->finished = true;
        state_->wake.notify_all();
    }

private:
    bool stopped()
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        return state_->stop;
    }

    // Waits this long, or until the game stops hosting (true then).
    bool wait(int seconds)
    {
        std::unique_lock<std::mutex> guard(state_->lock);
        return state_->wake.wait_for(guard, std::chrono::seconds(seconds),
                                     [this] { return state_->stop; });
    }

    // The report for the game to show, and for standard output while the game hosts.
    void settle(router_state state)
    {
        report_.state = state;
        {
            std::lock_guard<std::mutex> guard(state_->lock);
            state_->report = report_;
            if (state_->stop || report_.for_guest)
                return;
        }
        std::printf("%s\n", router_announcement(report_).c_str());
        std::fflush(stdout);
    }

    // The first mapping; true when made.
    bool map()
    {
        gateway_ = std::make_unique<Gateway>();
        report_.lan_address =
            gateway_->found ? gateway_->lan_address : lan_address_of_this_machine();
        if (!gateway_->found) {
            settle(ROUTER_NONE);
            return false;
        }
        if (stopped())
            return false;
        if (!gateway_->external_address(report_.router_address)) {
            settle(ROUTER_REFUSED);
            return false;
        }
        if (ipv4_unreachable_from_internet(report_.router_address)) {
            settle(ROUTER_PRIVATE);
            return false;
        }
        if (stopped())
            return false;
        // Asked for even as the game stops hosting, this mapping is still removed by run.
        external_ = map_some_port(*gateway_, report_.local_port, lease_);
        if (!external_) {
            settle(ROUTER_REFUSED);
            return false;
        }
        report_.invite.ip = report_.router_address;
        report_.invite.port = static_cast<uint16_t>(external_);
        settle(ROUTER_MAPPED);
        return true;
    }

    // Renews the mapping at half the lease asked (a router that keeps it for ever is asked
    // as often, in case it lost it), and a failed renewal soon after, until the game stops.
    void keep()
    {
        const int period = std::max(1, asked_lease_ / 2);
        const int retry = std::min(ROUTER_RETRY_SECONDS, period);
        auto renewed = std::chrono::steady_clock::now();
        bool failing = false;
        while (!wait(failing ? retry : period)) {
            bool someone_else = false;
            failing = !renew(someone_else);
            if (!failing) {
                renewed = std::chrono::steady_clock::now();
                continue;
            }
            // Asked again from the search: a router started again listens elsewhere.
            gateway_.reset();
            const bool lapsed =
                std::chrono::steady_clock::now() - renewed >= std::chrono::seconds(asked_lease_);
            if ((someone_else || lapsed) && report_.state != ROUTER_LOST)
                settle(ROUTER_LOST);
        }
    }

    // Asks the router again for the same port, reading its external address anew; true
    // when the router forwards it. someone_else: the router forwards it elsewhere now.
    bool renew(bool &someone_else)
    {
        if (!gateway_)
            gateway_ = std::make_unique<Gateway>();
        uint32_t address = 0;
        if (!gateway_->found || !gateway_->external_address(address))
            return false;
        someone_else = gateway_->taken(external_, report_.local_port);
        lease_ = asked_lease_;
        if (someone_else || !gateway_->add(external_, report_.local_port, lease_))
            return false;
        const router_state was = report_.state;
        const uint32_t was_address = report_.invite.ip;
        report_.lan_address = gateway_->lan_address;
        report_.router_address = address;
        report_.invite.ip = address;
        const router_state now =
            ipv4_unreachable_from_internet(address) ? ROUTER_PRIVATE : ROUTER_MAPPED;
        if (now != was || report_.invite.ip != was_address)
            settle(now);
        return true;
    }

    // Removes the mapping, with one call while it is known to be the game's own (the game
    // waits for it only half a second); once lost, unless the router gave the port to
    // someone else meanwhile.
    void remove()
    {
        if (!gateway_)
            gateway_ = std::make_unique<Gateway>();
        if (!gateway_->found)
            return;
        if (report_.state == ROUTER_LOST && gateway_->taken(external_, report_.local_port))
            return;
        gateway_->remove(external_);
    }

    const std::shared_ptr<PortMappingState> state_;
    const int asked_lease_;
    int lease_;                          // as the router took it: 0 for ever
    RouterReport report_;                // the thread's own copy
    std::unique_ptr<Gateway> gateway_;   // none after a failed renewal, until searched again
    int external_ = 0;                   // the router's port forwarded here, once mapped
};

} // namespace

std::string router_status_line(const RouterReport &report)
{
    const std::string port = std::to_string(report.local_port);
    switch (report.state) {
    case ROUTER_ASKING:
        return "asking the router to open UDP port " + port + " - waiting for player 2";
    case ROUTER_MAPPED: {
        const std::string code = encode_invite(report.invite);
        return "invite code " + code + ": player 2 types " + join_command(code);
    }
    case ROUTER_NONE:
        return "No router answered, so " + local_join(report) + ".";
    case ROUTER_REFUSED:
        return "The router refused to open UDP port " + port + ", so " + local_join(report) + ".";
    case ROUTER_PRIVATE:
        return "The router's address " + ipv4_text(report.router_address) +
               " is not on the internet, so " + local_join(report) + ".";
    case ROUTER_LOST:
        return "The router stopped forwarding UDP port " + std::to_string(report.invite.port) +
               " (the game keeps asking), so " + local_join(report) + ".";
    }
    return "";
}

std::string router_announcement(const RouterReport &report)
{
    if (report.state != ROUTER_MAPPED)
        return router_status_line(report);
    return invite_announcement(report.invite);
}

HostReach host_reach(const RouterReport *router, const StunReport &stun, int local_port,
                     uint64_t invite_secret, const Endpoint &ipv6)
{
    HostReach reach;
    const std::string port = std::to_string(local_port);
    // A router that may yet forward the port is waited for: its code needs no reply.
    if (router && (router->state == ROUTER_MAPPED || router->state == ROUTER_ASKING)) {
        if (router->state == ROUTER_MAPPED)
            reach.code = encode_invite(router->invite);
        reach.status = router_status_line(*router);
        return reach;
    }
    // The guest replies to the address the STUN servers saw: the one that keeps the outside
    // port, or, behind a router that gives every destination a port of its own, the first
    // server's, whose port is no use to the guest but whose address tells the host's punch
    // from a stranger's, and lets a guest whose own router maps a port in. Where no server
    // answered, the router's own address does the same; and without any, IPv6 alone.
    uint32_t ip = 0;
    uint16_t code_port = 0;
    if (stun.state == STUN_FOUND || stun.state == STUN_SYMMETRIC) {
        ip = stun.ip;
        code_port = stun.port;
    } else if (stun.state == STUN_UNKNOWN && router && router->router_address != 0 &&
               !ipv4_unreachable_from_internet(router->router_address)) {
        ip = router->router_address;
        code_port = static_cast<uint16_t>(local_port);
    }
    const bool has_ipv6 = ipv6.ip.v6 && !ipv6.ip.empty();
    if (stun.state == STUN_ASKING || (ip == 0 && !has_ipv6)) {
        reach.status = router ? router_status_line(*router) : "waiting for player 2 on port " + port;
        return reach;
    }
    InviteAddress invite;
    invite.ip = ip;
    invite.port = code_port;
    invite.secret = invite_secret;
    invite.reply_needed = true;
    add_ipv6(invite, ipv6);
    const std::string code = encode_invite(invite);
    reach.code = code;
    // Short, for the reply code's field goes before it on the status line.
    reach.status = "player 2 joins with " + join_command(code);
    if (router && !router->lan_address.empty())
        reach.status += "; " + local_join(*router);
    reach.announcement = invite_announcement(invite);
    reach.reply_wanted = true;
    return reach;
}

std::string reply_dead_end(const ReplyAddress &guest, const StunReport &host, int local_port)
{
    if (guest.mapped || guest.port != 0 || guest.has_ipv6)
        return "";
    // Nothing this end sends finds such a guest; a port that stays open does: this one,
    // forwarded by hand (its code then needs no reply), or one that player 2's router maps.
    const std::string which = host.state == STUN_FOUND
                                  ? "Player 2's router gives each destination a new port and "
                                    "maps none"
                                  : "Player 2's router, like this one, gives each destination "
                                    "a new port and maps none";
    return which + ", so no punch can reach it: forward UDP port " + std::to_string(local_port) +
           " here, or turn UPnP on in player 2's router and have player 2 join again.";
}

int router_lease_seconds()
{
    const char *const text = std::getenv("ROVODORUVO_ROUTER_LEASE");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : ROUTER_LEASE_SECONDS;
}

PortMapping::PortMapping(int local_port, uint64_t invite_secret, const Endpoint &ipv6,
                         int lease_seconds, mapping_for who)
    : state_(std::make_shared<PortMappingState>())
{
    state_->report.local_port = local_port;
    state_->report.for_guest = who == MAPPING_FOR_GUEST;
    state_->report.invite.secret = invite_secret;
    add_ipv6(state_->report.invite, ipv6);
    {
        std::lock_guard<std::mutex> guard(live_lock);
        live = state_;
    }
    const int lease = std::max(1, lease_seconds);
    std::thread([state = state_, lease] {
        block_game_signals();
        RouterThread(state, lease).run();
    }).detach();
}

PortMapping::~PortMapping()
{
    {
        std::lock_guard<std::mutex> guard(live_lock);
        if (live.lock() == state_)
            live.reset();
    }
    stop_asking(*state_);
}

RouterReport PortMapping::report() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->report;
}

void remove_port_mapping_now()
{
    std::shared_ptr<PortMappingState> state;
    {
        std::lock_guard<std::mutex> guard(live_lock);
        state = live.lock();
    }
    if (state)
        stop_asking(*state);
}
