// The host's router through Debian's miniupnpc: discovery, the external address, the UDP
// mapping with its lease, and its removal.
#include "router.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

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
        const int kind = UPNP_GetValidIGD(devices, &urls, &data, lan_address, sizeof lan_address);
        freeUPNPDevlist(devices);
        // 1: a gateway that is connected, 2: one that says it is not, but may still map;
        // 3 is some other UPnP device and leaves the URLs empty of a gateway's.
        found = kind == 1 || kind == 2;
        if (kind != 0 && !found)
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

    int add(int external_port, int local_port, int lease)
    {
        const std::string outside = std::to_string(external_port);
        const std::string inside = std::to_string(local_port);
        const std::string duration = std::to_string(lease);
        return UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, outside.c_str(),
                                   inside.c_str(), lan_address, MAPPING_DESCRIPTION, "UDP",
                                   nullptr, duration.c_str());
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
};

// Asks for the host's own port outside, then for a few others not taken; the lease the router took
// lands in lease (0 where it keeps mappings only for ever). Returns the port, or 0.
int map_some_port(Gateway &gateway, int local_port, int &lease)
{
    for (int offset = 0; offset <= OTHER_PORTS_TRIED; ++offset) {
        const int external = local_port + offset;
        if (external > 65535)
            break;
        if (gateway.taken(external, local_port))
            continue;
        lease = ROUTER_LEASE_SECONDS;
        int answer = gateway.add(external, local_port, lease);
        if (answer == ONLY_PERMANENT_LEASES) {
            lease = 0;
            answer = gateway.add(external, local_port, lease);
        }
        if (answer == UPNPCOMMAND_SUCCESS)
            return external;
    }
    return 0;
}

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
    }
    return "";
}

std::string router_announcement(const RouterReport &report)
{
    if (report.state != ROUTER_MAPPED)
        return router_status_line(report);
    const std::string code = encode_invite(report.invite);
    return "Invite code: " + code + "  (player 2 types: " + join_command(code) + ")";
}

PortMapping::PortMapping(int local_port)
{
    report_.local_port = local_port;
    thread_ = std::thread(&PortMapping::run, this);
}

PortMapping::~PortMapping()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

RouterReport PortMapping::report() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return report_;
}

void PortMapping::settle(const RouterReport &report)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        report_ = report;
    }
    std::printf("%s\n", router_announcement(report).c_str());
    std::fflush(stdout);
}

void PortMapping::run()
{
    RouterReport report = this->report();
    Gateway gateway;
    report.lan_address = gateway.found ? gateway.lan_address : lan_address_of_this_machine();
    if (!gateway.found) {
        report.state = ROUTER_NONE;
        settle(report);
        return;
    }
    if (!gateway.external_address(report.router_address)) {
        report.state = ROUTER_REFUSED;
        settle(report);
        return;
    }
    if (ipv4_unreachable_from_internet(report.router_address)) {
        report.state = ROUTER_PRIVATE;
        settle(report);
        return;
    }
    int lease = 0;
    const int external = map_some_port(gateway, report.local_port, lease);
    report.state = external ? ROUTER_MAPPED : ROUTER_REFUSED;
    report.invite = {report.router_address, static_cast<uint16_t>(external)};
    settle(report);
    if (!external)
        return;

    // Renewed at half the lease, so that one lost answer still leaves time for the next.
    std::unique_lock<std::mutex> guard(lock_);
    while (!stop_) {
        if (lease == 0) {
            wake_.wait(guard, [this] { return stop_; });
            break;
        }
        if (wake_.wait_for(guard, std::chrono::seconds(lease / 2), [this] { return stop_; }))
            break;
        guard.unlock();
        gateway.add(external, report.local_port, lease);
        guard.lock();
    }
    guard.unlock();
    gateway.remove(external);
}
