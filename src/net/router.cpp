// The host's router through miniupnpc and libnatpmp side by side: discovery, the external
// address, the UDP mapping with its lease, its renewal, and its removal.
#include "router.h"

#include "game_signals.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <natpmp.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// One way of asking the router for the mapping. Making one looks for the router; the
// questions after that go to the router found.
class RouterWay {
public:
    virtual ~RouterWay() = default;
    // Whether a router answered this way.
    virtual bool found() const = 0;
    // This machine's address on the network the router serves.
    virtual std::string lan_address() const = 0;
    virtual bool external_address(uint32_t &ip) = 0;
    // The first mapping: the router's port forwarded here, or 0. lease: as asked, then as
    // the router took it (0: for ever).
    virtual int map(int local_port, int &lease) = 0;
    // Asks again for the same port; true when the router forwards it. someone_else: the
    // router forwards that port elsewhere now.
    virtual bool renew(int external_port, int local_port, int &lease, bool &someone_else) = 0;
    // lost: the mapping may be someone else's by now.
    virtual void remove(int external_port, int local_port, bool lost) = 0;
};

class UpnpWay : public RouterWay {
public:
    bool found() const override { return gateway_.found; }
    std::string lan_address() const override { return gateway_.lan_address; }
    bool external_address(uint32_t &ip) override { return gateway_.external_address(ip); }
    int map(int local_port, int &lease) override { return map_some_port(gateway_, local_port, lease); }
    bool renew(int external_port, int local_port, int &lease, bool &someone_else) override
    {
        someone_else = gateway_.taken(external_port, local_port);
        return !someone_else && gateway_.add(external_port, local_port, lease);
    }
    // Once lost, the port is left alone if the router gave it to someone else meanwhile.
    void remove(int external_port, int local_port, bool lost) override
    {
        if (lost && gateway_.taken(external_port, local_port))
            return;
        gateway_.remove(external_port);
    }

private:
    Gateway gateway_;
};

// How a NAT-PMP request ended.
enum class NatPmpAnswer { GOT, REFUSED, SILENT };

// The router at this machine's default gateway, through libnatpmp. libnatpmp sends each
// request to the gateway's port 5351 on a socket connected there, so that nothing from
// another address or port reaches it, reads at most 16 bytes of an answer, and checks the
// answer's source again; its own schedule of retries runs to a minute, so each request
// here waits ROUTER_DISCOVERY_MS at most.
class NatPmpWay : public RouterWay {
public:
    // stopped: the game no longer hosts, which cuts a wait short (but not a removal's).
    explicit NatPmpWay(std::function<bool()> stopped) : stopped_(std::move(stopped))
    {
        if (initnatpmp(&natpmp_, 0, 0) != 0)
            return;
        open_ = true;
        sockaddr_in self = {};
        socklen_t size = sizeof self;
        if (getsockname(natpmp_.s, reinterpret_cast<sockaddr *>(&self), &size) == 0)
            lan_address_ = ipv4_text(ntohl(self.sin_addr.s_addr));
        // The router's outside address is the first question: a router that answers it
        // speaks NAT-PMP, whatever it answers.
        natpmpresp_t answer;
        const NatPmpAnswer said = ask([this] { return sendpublicaddressrequest(&natpmp_); },
                                      NATPMP_RESPTYPE_PUBLICADDRESS, answer, true);
        found_ = said != NatPmpAnswer::SILENT;
    }
    ~NatPmpWay() override
    {
        if (open_)
            closenatpmp(&natpmp_);
    }
    NatPmpWay(const NatPmpWay &) = delete;
    NatPmpWay &operator=(const NatPmpWay &) = delete;

    bool found() const override { return found_; }
    std::string lan_address() const override { return lan_address_; }

    bool external_address(uint32_t &ip) override
    {
        natpmpresp_t answer;
        if (ask([this] { return sendpublicaddressrequest(&natpmp_); },
                NATPMP_RESPTYPE_PUBLICADDRESS, answer, true) != NatPmpAnswer::GOT)
            return false;
        ip = ntohl(answer.pnu.publicaddress.addr.s_addr);
        return true;
    }

    // The router picks the port itself when the one suggested is taken.
    int map(int local_port, int &lease) override { return request(local_port, local_port, lease); }

    // A router that gives another port than the one asked has given this one to someone
    // else: the other port, useless to a code already given out, is given back.
    bool renew(int external_port, int local_port, int &lease, bool &someone_else) override
    {
        const int got = request(local_port, external_port, lease);
        someone_else = got != 0 && got != external_port;
        if (someone_else)
            remove(got, local_port, true);
        return got == external_port;
    }

    // A lease of 0 ends the mapping of this machine's port: the router never removes
    // another machine's this way, so a lost mapping is removed all the same.
    void remove(int, int local_port, bool) override
    {
        natpmpresp_t answer;
        ask([&] { return sendnewportmappingrequest(&natpmp_, NATPMP_PROTOCOL_UDP, local_port, 0, 0); },
            NATPMP_RESPTYPE_UDPPORTMAPPING, answer, false);
    }

private:
    // Asks for the mapping of local_port, suggesting external_port: the port the router
    // forwards, or 0; lease: as asked, then as the router took it.
    int request(int local_port, int external_port, int &lease)
    {
        natpmpresp_t answer;
        const auto asked = static_cast<uint32_t>(std::max(lease, 1));
        if (ask([&] {
                return sendnewportmappingrequest(&natpmp_, NATPMP_PROTOCOL_UDP, local_port,
                                                 external_port, asked);
            },
                NATPMP_RESPTYPE_UDPPORTMAPPING, answer, true) != NatPmpAnswer::GOT)
            return 0;
        const auto &mapping = answer.pnu.newportmapping;
        if (mapping.privateport != local_port || mapping.lifetime == 0)
            return 0;
        lease = static_cast<int>(std::min<uint32_t>(mapping.lifetime, asked));
        return mapping.mappedpublicport;
    }

    // Sends a request and waits for its answer, ROUTER_DISCOVERY_MS at most (or until the
    // game stops hosting, with until_stop), libnatpmp sending it again meanwhile.
    NatPmpAnswer ask(const std::function<int()> &send, uint16_t kind, natpmpresp_t &answer,
                     bool until_stop)
    {
        if (!open_)
            return NatPmpAnswer::SILENT;
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(ROUTER_DISCOVERY_MS);
        if (send() < 0)
            return NatPmpAnswer::SILENT;
        for (;;) {
            const int got = readnatpmpresponseorretry(&natpmp_, &answer);
            if (got == 0 && answer.type == kind)
                return NatPmpAnswer::GOT;
            // An earlier request's answer, late: this one is asked anew.
            if (got == 0 && send() < 0)
                return NatPmpAnswer::SILENT;
            if (got != 0 && got != NATPMP_TRYAGAIN)
                return refusal(got) ? NatPmpAnswer::REFUSED : NatPmpAnswer::SILENT;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || (until_stop && stopped_()))
                return NatPmpAnswer::SILENT;
            if (got == NATPMP_TRYAGAIN) {
                // Short steps, for libnatpmp's next retry and the game's stopping.
                pollfd ready = {natpmp_.s, POLLIN, 0};
                poll(&ready, 1, static_cast<int>(std::min<long long>(left, 50)));
            }
        }
    }

    // The router's own answers that say no; any other error is a router that does not
    // speak this version of NAT-PMP, or no router at all (an ICMP "port unreachable").
    static bool refusal(int error)
    {
        return error == NATPMP_ERR_NOTAUTHORIZED || error == NATPMP_ERR_NETWORKFAILURE ||
               error == NATPMP_ERR_OUTOFRESOURCES || error == NATPMP_ERR_UNSUPPORTEDOPCODE ||
               error == NATPMP_ERR_UNDEFINEDERROR;
    }

    const std::function<bool()> stopped_;
    natpmp_t natpmp_ = {};
    bool open_ = false;
    bool found_ = false;
    std::string lan_address_;
};

// The ways, in the order their answers count when none maps.
const router_protocol WAYS[] = {PROTOCOL_UPNP, PROTOCOL_NATPMP};
const int WAY_COUNT = 2;

int way_index(router_protocol protocol)
{
    return protocol == PROTOCOL_UPNP ? 0 : 1;
}

// Of two answers that map nothing, the one that tells the host more.
int telling(router_state state)
{
    switch (state) {
    case ROUTER_PRIVATE:
        return 3;
    case ROUTER_REFUSED:
        return 2;
    case ROUTER_NONE:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// What the game and the routers' threads share. Each thread holds it for as long as it
// runs, so the game may stop waiting for the router without anything freed under them.
struct PortMappingState {
    std::mutex lock;               // guards what follows
    std::condition_variable wake;  // stop raised, or a thread finished
    bool stop = false;             // the game no longer hosts
    int running = 0;               // threads that have not yet removed their mapping, or made none
    router_protocol holder = PROTOCOL_NONE;   // the way whose mapping the game uses
    RouterReport outcomes[WAY_COUNT];         // each way's last word, as its thread ended
    RouterReport report;           // what the game shows
};

namespace {

// The PortMapping alive, for the way out that runs no destructor.
std::mutex live_lock;
std::weak_ptr<PortMappingState> live;

// Tells the threads to stop and gives them ROUTER_PARTING_MS at most to remove their mapping.
void stop_asking(PortMappingState &state)
{
    std::unique_lock<std::mutex> guard(state.lock);
    state.stop = true;
    state.wake.notify_all();
    state.wake.wait_for(guard, std::chrono::milliseconds(ROUTER_PARTING_MS),
                        [&] { return state.running == 0; });
}

// What the game shows, and the line for standard output while the game hosts. Called
// with the state's lock held, so that the two threads' lines come in the order of their
// reports.
void publish(PortMappingState &state, const RouterReport &report)
{
    state.report = report;
    // The guest's mapping goes into its reply code, never into an invite code.
    if (state.stop || report.for_guest)
        return;
    std::printf("%s\n", router_announcement(report).c_str());
    std::fflush(stdout);
}

std::unique_ptr<RouterWay> find_router(router_protocol protocol, std::function<bool()> stopped)
{
    if (protocol == PROTOCOL_UPNP)
        return std::make_unique<UpnpWay>();
    return std::make_unique<NatPmpWay>(std::move(stopped));
}

// One way's thread: asks for the mapping, and while its mapping is the one used, renews it
// as the game hosts; it removes its mapping at the end, or at once when the other way's
// came first.
class RouterThread {
public:
    RouterThread(std::shared_ptr<PortMappingState> state, router_protocol protocol, int lease)
        : state_(std::move(state)), protocol_(protocol), asked_lease_(lease), lease_(lease)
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
        finish();
    }

private:
    bool stopped()
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        return state_->stop;
    }

    // The game stops hosting, or the other way's mapping is used: nothing more to ask.
    bool not_wanted()
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        return state_->stop || state_->holder != PROTOCOL_NONE;
    }

    // Waits this long, or until the game stops hosting (true then).
    bool wait(int seconds)
    {
        std::unique_lock<std::mutex> guard(state_->lock);
        return state_->wake.wait_for(guard, std::chrono::seconds(seconds),
                                     [this] { return state_->stop; });
    }

    std::unique_ptr<RouterWay> find()
    {
        return find_router(protocol_, [this] { return stopped(); });
    }

    // A change of this way's mapping, while it is the one used.
    void settle(router_state state)
    {
        report_.state = state;
        std::lock_guard<std::mutex> guard(state_->lock);
        publish(*state_, report_);
    }

    // This way's mapping becomes the one used, unless the other way's came first: then
    // run removes this one at once, unless it is the very forwarding used (one router
    // that speaks both ways, asked for the same port twice).
    bool claim()
    {
        report_.state = ROUTER_MAPPED;
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->holder != PROTOCOL_NONE) {
            const InviteAddress &used = state_->report.invite;
            if (used.ip == report_.invite.ip && used.port == report_.invite.port)
                external_ = 0;
            return false;
        }
        state_->holder = protocol_;
        publish(*state_, report_);
        return true;
    }

    // No mapping this way: the state that says why, for finish to tell.
    bool fail(router_state state)
    {
        report_.state = state;
        return false;
    }

    // The first mapping; true when made and used.
    bool map()
    {
        way_ = find();
        report_.lan_address = way_->found() ? way_->lan_address() : lan_address_of_this_machine();
        if (!way_->found())
            return fail(ROUTER_NONE);
        report_.protocol = protocol_;
        if (not_wanted())
            return false;
        if (!way_->external_address(report_.router_address))
            return fail(ROUTER_REFUSED);
        if (ipv4_unreachable_from_internet(report_.router_address))
            return fail(ROUTER_PRIVATE);
        if (not_wanted())
            return false;
        // Asked for even as the game stops hosting, this mapping is still removed by run.
        external_ = way_->map(report_.local_port, lease_);
        if (!external_)
            return fail(ROUTER_REFUSED);
        report_.invite.ip = report_.router_address;
        report_.invite.port = static_cast<uint16_t>(external_);
        return claim();
    }

    // Renews the mapping at half the lease (a router that keeps it for ever is asked as
    // often, in case it lost it; one that took a shorter lease, at half that), and a failed
    // renewal soon after, until the game stops.
    void keep()
    {
        auto renewed = std::chrono::steady_clock::now();
        bool failing = false;
        for (;;) {
            const int lease = lease_ > 0 ? std::min(lease_, asked_lease_) : asked_lease_;
            const int period = std::max(1, lease / 2);
            const int retry = std::min(ROUTER_RETRY_SECONDS, period);
            if (wait(failing ? retry : period))
                return;
            bool someone_else = false;
            failing = !renew(someone_else);
            if (!failing) {
                renewed = std::chrono::steady_clock::now();
                continue;
            }
            // Asked again from the search: a router started again listens elsewhere.
            way_.reset();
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
        if (!way_)
            way_ = find();
        uint32_t address = 0;
        if (!way_->found() || !way_->external_address(address))
            return false;
        lease_ = asked_lease_;
        if (!way_->renew(external_, report_.local_port, lease_, someone_else))
            return false;
        const router_state was = report_.state;
        const uint32_t was_address = report_.invite.ip;
        report_.lan_address = way_->lan_address();
        report_.router_address = address;
        report_.invite.ip = address;
        const router_state now =
            ipv4_unreachable_from_internet(address) ? ROUTER_PRIVATE : ROUTER_MAPPED;
        if (now != was || report_.invite.ip != was_address)
            settle(now);
        return true;
    }

    // Removes the mapping, with one call while it is known to be the game's own (the game
    // waits for it only half a second).
    void remove()
    {
        // The game has stopped hosting: this search is not cut short by it.
        if (!way_)
            way_ = find_router(protocol_, [] { return false; });
        if (way_->found())
            way_->remove(external_, report_.local_port, report_.state == ROUTER_LOST);
    }

    // This way's last word. Once both ways have ended without a mapping, the host is told
    // the more telling of their answers: ROUTER_NONE only when neither answered.
    void finish()
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->outcomes[way_index(protocol_)] = report_;
        --state_->running;
        state_->wake.notify_all();
        if (state_->holder != PROTOCOL_NONE || state_->running > 0)
            return;
        const RouterReport *told = &state_->outcomes[0];
        for (const RouterReport &outcome : state_->outcomes)
            if (telling(outcome.state) > telling(told->state))
                told = &outcome;
        if (told->state != ROUTER_ASKING)
            publish(*state_, *told);
    }

    const std::shared_ptr<PortMappingState> state_;
    const router_protocol protocol_;
    const int asked_lease_;
    int lease_;                          // as the router took it: 0 for ever
    RouterReport report_;                // the thread's own copy
    std::unique_ptr<RouterWay> way_;     // none after a failed renewal, until searched again
    int external_ = 0;                   // the router's port forwarded here, once mapped
};

} // namespace

const char *protocol_name(router_protocol protocol)
{
    return protocol == PROTOCOL_NATPMP ? "NAT-PMP" : "UPnP";
}

std::string router_status_line(const RouterReport &report)
{
    const std::string port = std::to_string(report.local_port);
    switch (report.state) {
    case ROUTER_ASKING:
        return "asking the router to open UDP port " + port + " - waiting for player 2";
    case ROUTER_MAPPED: {
        // The way last, for it matters least and the line may be cut short.
        const std::string code = encode_invite(report.invite);
        return "invite code " + code + ": player 2 types " + join_command(code) +
               " (the router forwards UDP port " + std::to_string(report.invite.port) + " by " +
               protocol_name(report.protocol) + ")";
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
           " here, or turn UPnP or NAT-PMP on in player 2's router and have player 2 join again.";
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
    state_->running = WAY_COUNT;
    for (const router_protocol protocol : WAYS) {
        std::thread([state = state_, protocol, lease] {
            block_game_signals();
            RouterThread(state, protocol, lease).run();
        }).detach();
    }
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
