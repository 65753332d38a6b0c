// The connection's own thread: ENet serviced every millisecond or two, the knocks and
// greetings handed to the admission, every packet decoded and checked before the game's
// flow sees it, the watch on the other machine's silence, the way back after it, and its
// leaving turned into words.
#include "link.h"

#include "constants.h"
#include "game_signals.h"
#include "gate.h"
#include "invite.h"
#include "lookup.h"
#include "proof.h"
#include "router.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

// The other machine is heard by every datagram that comes from it: a message, a ping, an
// acknowledgement or a resend. ENet's own clock of it (lastReceiveTime) moves only when
// one of this machine's reliable packets is acknowledged, and its pings wait while one is
// not; on a lossy link a packet lost three times over leaves seconds without an
// acknowledgement from a machine that is still talking. So the link keeps its own watch:
// a machine not heard at all for SILENCE_LIMIT_MS while this one was listening is away,
// and both games say so inside five seconds. A pause of this machine's own (a machine too
// loaded to run the link's thread) counts for LISTENING_GAP_MS at most: the silence was
// its own, and whatever came meanwhile is heard as soon as it listens again. Taken for
// away by mistake on a machine far too busy, the other comes straight back. ENet's own limits, for a packet never acknowledged, lie
// far beyond the watch, where a lossy link's resends never reach.
const enet_uint32 PING_INTERVAL_MS = 250;
const enet_uint32 TIMEOUT_MINIMUM_MS = 30000;
const enet_uint32 TIMEOUT_MAXIMUM_MS = 60000;
const enet_uint32 SILENCE_LIMIT_MS = 2500;
const enet_uint32 LISTENING_GAP_MS = 250;
// A host that does not answer a guest's knock at all is given up sooner, so that the guest
// can say so well inside ten seconds.
const enet_uint32 KNOCK_TIMEOUT_MINIMUM_MS = 2000;
const enet_uint32 KNOCK_TIMEOUT_MAXIMUM_MS = 3000;
// A guest on its way back knocks afresh this often, so that it is in again soon after the
// line is: a knock lost while the line was down is not waited for.
const enet_uint32 RETURN_KNOCK_MS = 700;
// How often each end tells the other how many of its messages arrived, so that it can
// forget them.
const enet_uint32 REPORT_INTERVAL_MS = 1000;
// How long one service call may wait for a packet: the delay a message sent by the game
// can see before it leaves.
const enet_uint32 SERVICE_WAIT_MS = 1;
// A goodbye is given this long to be heard before the connection is cut.
const auto GOODBYE_WAIT = std::chrono::milliseconds(500);
// The guest, and room for strangers knocking at the same time, each dropped within the
// greeting limit, and none holding more than PEERS_PER_ADDRESS of the room.
const std::size_t HOST_PEERS = 16;
const std::size_t PEERS_PER_ADDRESS = 2;
// A guest talks to its host alone; a knock it let go may still drain for a moment.
const std::size_t GUEST_ALIASES = 4;
// The endpoints the gate keeps an alias for, per ENet slot: a slot just let go leaves its
// alias behind for a moment, while its last datagrams drain.
const std::size_t ALIASES_PER_PEER = 2;
// An alias that ENet no longer uses goes once nothing crossed it for this long, ms.
const uint32_t ALIAS_IDLE_MS = 2000;
// What ENet may hold for one machine, in bytes: a few hundred of the game's messages.
const std::size_t WAITING_DATA_LIMIT = 16 * 1024;

std::string other_player(bool is_host)
{
    return is_host ? "Player 2" : "Player 1";
}

LoopbackAddress loopback_of(const ENetAddress &address)
{
    return {ntohl(address.host), address.port};
}

void keep_watch(ENetPeer *peer)
{
    enet_peer_ping_interval(peer, PING_INTERVAL_MS);
    enet_peer_timeout(peer, 0, TIMEOUT_MINIMUM_MS, TIMEOUT_MAXIMUM_MS);
}

// An ENet host behind the gate, on loopback, that takes no packet longer than any version's
// longest, and keeps little for each machine: the game's messages are a few bytes each.
// Null when no socket could be opened there.
ENetHost *game_host(Gate &gate, std::size_t peers)
{
    ENetAddress loopback;
    loopback.host = htonl(INADDR_LOOPBACK);
    loopback.port = 0;
    ENetHost *const host = enet_host_create(&loopback, peers, 1, 0, 0);
    if (!host)
        return nullptr;
    host->maximumPacketSize = MAX_PACKET_SIZE;
    host->maximumWaitingData = WAITING_DATA_LIMIT;
    host->duplicatePeers = PEERS_PER_ADDRESS;
    ENetAddress bound;
    if (enet_socket_get_address(host->socket, &bound) != 0) {
        enet_host_destroy(host);
        return nullptr;
    }
    gate.behind(loopback_of(bound));
    return host;
}


// The connect data of a datagram that opens a new ENet connection; false for any other.
bool connect_request(const uint8_t *data, std::size_t size, uint32_t &connect_data)
{
    if (size < sizeof(enet_uint16))
        return false;
    enet_uint16 peer_id;
    std::memcpy(&peer_id, data, sizeof peer_id);
    peer_id = ENET_NET_TO_HOST_16(peer_id);
    const std::size_t header = (peer_id & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)
                                   ? sizeof(ENetProtocolHeader)
                                   : sizeof(enet_uint16);
    peer_id &= static_cast<enet_uint16>(~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
    if (peer_id != ENET_PROTOCOL_MAXIMUM_PEER_ID || size < header + sizeof(ENetProtocolConnect))
        return false;
    ENetProtocolConnect connect;
    std::memcpy(&connect, data + header, sizeof connect);
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return false;
    connect_data = ENET_NET_TO_HOST_32(connect.data);
    return true;
}

bool in_handshake(const ENetPeer &peer)
{
    switch (peer.state) {
    case ENET_PEER_STATE_CONNECTING:
    case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
    case ENET_PEER_STATE_CONNECTION_PENDING:
    case ENET_PEER_STATE_CONNECTION_SUCCEEDED:
        return true;
    default:
        return false;
    }
}

// The address this machine's datagrams towards ip leave from, 0 when none: where a host on
// the same network reaches it. A connected UDP socket sends nothing; the kernel only picks
// the route.
uint32_t address_towards(uint32_t ip, uint16_t port)
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0)
        return 0;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(ip);
    to.sin_port = htons(port);
    sockaddr_in local = {};
    socklen_t length = sizeof local;
    const bool found = connect(probe, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 &&
                       getsockname(probe, reinterpret_cast<sockaddr *>(&local), &length) == 0;
    close(probe);
    return found ? ntohl(local.sin_addr.s_addr) : 0;
}

// Any global IPv6 address: only the route towards it is asked.
const Ipv6Bytes SOME_GLOBAL_IPV6 = {0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// This machine's global IPv6 address towards that one, the address a datagram there leaves
// from: empty when there is no route, or the address it would leave from is not global.
IpAddress ipv6_towards(const Ipv6Bytes &ip)
{
    const int probe = socket(AF_INET6, SOCK_DGRAM, 0);
    if (probe < 0)
        return IpAddress();
    sockaddr_in6 to = {};
    to.sin6_family = AF_INET6;
    std::memcpy(&to.sin6_addr, ip.data(), ip.size());
    to.sin6_port = htons(9);
    sockaddr_in6 local = {};
    socklen_t length = sizeof local;
    const bool found = connect(probe, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 &&
                       getsockname(probe, reinterpret_cast<sockaddr *>(&local), &length) == 0;
    close(probe);
    if (!found)
        return IpAddress();
    Ipv6Bytes bytes;
    std::memcpy(bytes.data(), &local.sin6_addr, bytes.size());
    return ipv6_global(bytes) ? IpAddress::ipv6(bytes) : IpAddress();
}

bool reply_empty(const ReplyAddress &reply)
{
    return reply.ip == 0 && !reply.has_ipv6;
}

} // namespace

const char *const GUEST_SYMMETRIC_TEXT =
    "This machine's router gives every destination a port of its own and maps none, so "
    "player 1's game cannot find it: player 1 forwards the port or turns UPnP or NAT-PMP on, "
    "and then its invite code alone lets this game in; or UPnP or NAT-PMP goes on here and "
    "this game joins again";
const char *const GUEST_NO_ADDRESS_TEXT =
    "No STUN server told this game its address on the internet, and its router maps no "
    "port, so player 1's game cannot find it: player 1 forwards the port or turns UPnP or "
    "NAT-PMP on, and then its invite code alone lets this game in";

const char *const GUEST_UNHEARD_TEXT =
    "Player 1's game did not get through within 3 minutes of the reply code: join again and "
    "have player 1 type the new reply code, or let player 1 forward the port or turn UPnP or "
    "NAT-PMP on";
const char *const TTL_NOT_LOWERED_TEXT =
    "The system would not lower the TTL of the punch's first packets, so they were not sent: "
    "the punch may not get through";
const char *const TTL_LEFT_LOW_TEXT =
    "The system would not set the network socket's TTL back after a low packet: this game's "
    "packets may die on the way to the other player";

const uint8_t PUNCH_BYTES[PUNCH_SIZE] = {'R', 'o', 'v', 'o', 'P', 'u', 'n', 'c'};

// The smallest TTL that reached a STUN server has passed every router of this end's own
// (a home's, and a provider's NAT around it); 2 passes one home router, and beyond 3 a
// packet could reach the other end's router too soon.
int punch_ttl(const StunReport &report)
{
    if (report.reach_ttl == 0)
        return 3;
    return std::min(3, std::max(2, report.reach_ttl));
}

NetLibrary::NetLibrary()
{
    if (enet_initialize() != 0)
        throw init_error("Error starting the network.\n\n", "ENet could not be initialised");
    if (!start_proofs()) {
        enet_deinitialize();
        throw init_error("Error starting the network.\n\n", "libsodium could not be initialised");
    }
}

NetLibrary::~NetLibrary()
{
    enet_deinitialize();
}

std::string route_words(link_route route)
{
    switch (route) {
    case ROUTE_IPV6:
        return "over IPv6";
    case ROUTE_PUNCH:
        return "through the punch";
    case ROUTE_GUEST_MAPPING:
        return "through player 2's router's mapping";
    case ROUTE_DIRECT:
        break;
    }
    return "";
}

NetLink::NetLink(bool is_host_, int port_, std::unique_ptr<Gate> gate, ENetHost *host,
                 uint16_t version, uint64_t secret)
    : is_host(is_host_), port(port_), invite_secret(secret), gate_(std::move(gate)), host_(host),
      version_(version),
      handshake_since_(host->peerCount, 0),
      state_(is_host_ ? LINK_WAITING : LINK_CONNECTING)
{
    stun_report_.state = STUN_UNKNOWN;
}

// The link owns its ENet host from here on; its thread starts, or the network is reported
// as not started.
std::unique_ptr<NetLink> NetLink::start(NetLink *link)
{
    std::unique_ptr<NetLink> owned(link);
    try {
        owned->thread_ = std::thread(&NetLink::run, link);
    } catch (const std::system_error &error) {
        throw init_error("Error starting the network.\n\n",
                         std::string("The network's thread could not be started: ") + error.what());
    }
    return owned;
}

std::unique_ptr<NetLink> NetLink::host(int port, const std::vector<StunServer> &stun_servers)
{
    auto gate = std::make_unique<Gate>(port, HOST_PEERS * ALIASES_PER_PEER);
    ENetHost *const host = game_host(*gate, HOST_PEERS);
    if (!host)
        throw init_error("Error hosting a network game.\n\n",
                         "No UDP socket could be opened on loopback for the network's own use");
    // Asked for any free port, the gate knows which one it got.
    port = gate->port();
    const bool dual_stack = gate->dual_stack();
    std::unique_ptr<NetLink> link(new NetLink(true, port, std::move(gate), host,
                                              NET_PROTOCOL_VERSION, random_invite_secret()));
    if (dual_stack)
        link->own_ipv6_ = {ipv6_towards(SOME_GLOBAL_IPV6), static_cast<uint16_t>(port)};
    link->stun_ = std::make_unique<StunProbe>(stun_servers, enet_time_get());
    link->stun_report_ = link->stun_->report();
    return start(link.release());
}

std::unique_ptr<NetLink> NetLink::join(const std::string &name, int port,
                                       const Invitation &invitation, uint16_t version)
{
    std::unique_ptr<Gate> gate;
    ENetHost *host = nullptr;
    try {
        gate = std::make_unique<Gate>(0, GUEST_ALIASES);
        host = game_host(*gate, 1);
    } catch (const init_error &) {
    }
    if (!host)
        throw init_error("Error joining a network game.\n\n", "No UDP socket could be opened");
    const bool dual_stack = gate->dual_stack();
    const uint16_t own_port = static_cast<uint16_t>(gate->port());
    std::unique_ptr<NetLink> link(new NetLink(false, port, std::move(gate), host, version, 0));
    link->host_name_ = name;
    link->host_at_.port = static_cast<uint16_t>(port);
    link->invitation_ = invitation;
    if (dual_stack && !invitation.host_ipv6.ip.empty())
        link->own_ipv6_ = {ipv6_towards(invitation.host_ipv6.ip.bytes), own_port};
    link->peer_address_ = name;
    if (invitation.reply_needed) {
        link->stun_ = std::make_unique<StunProbe>(invitation.stun_servers, enet_time_get());
        link->stun_report_ = link->stun_->report();
        if (invitation.ask_router)
            link->mapping_ = std::make_unique<PortMapping>(own_port, 0, Endpoint(),
                                                           router_lease_seconds(),
                                                           MAPPING_FOR_GUEST);
    }
    return start(link.release());
}

NetLink::~NetLink()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    enet_host_destroy(host_);
}

link_state NetLink::state() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return state_;
}

uint32_t NetLink::session() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return session_;
}

int NetLink::seconds_to_return() const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (state_ != LINK_AWAY)
        return 0;
    const uint32_t waited = enet_time_get() - away_since_;
    return waited >= RETURN_LIMIT_MS ? 0 : static_cast<int>((RETURN_LIMIT_MS - waited + 999) / 1000);
}

std::string NetLink::peer_address() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return peer_address_;
}

link_route NetLink::route() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return route_;
}

Endpoint NetLink::own_ipv6() const
{
    return own_ipv6_;
}

std::string NetLink::take_news()
{
    std::lock_guard<std::mutex> guard(lock_);
    std::string news;
    news.swap(news_);
    return news;
}

std::string NetLink::problem() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return problem_;
}

void NetLink::send(const Message &message)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (state_ == LINK_PLAYING || state_ == LINK_AWAY)
        outbox_.push_back(message);
}

void NetLink::send(const Message &message, uint32_t session)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (session_ == session && (state_ == LINK_PLAYING || state_ == LINK_AWAY))
        outbox_.push_back(message);
}

bool NetLink::receive(Message &message)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (inbox_.empty())
        return false;
    message = inbox_.front();
    inbox_.pop_front();
    return true;
}

void NetLink::fault(const std::string &why)
{
    std::lock_guard<std::mutex> guard(lock_);
    fault_ = why;
}

StunReport NetLink::stun_report() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return stun_report_;
}

void NetLink::punch(const ReplyAddress &guest)
{
    std::lock_guard<std::mutex> guard(lock_);
    punch_asked_ = guest;
}

ReplyAddress NetLink::reply_address() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return reply_;
}

void NetLink::set_news(const std::string &news)
{
    std::lock_guard<std::mutex> guard(lock_);
    news_ = news;
}

void NetLink::run()
{
    block_game_signals();
    start_invite_key();
    while (!stop_) {
        if (!is_host && !located_ && !look_up())
            continue;
        ask_stun();
        guest_punch();
        host_punch();
        act_on_fault();
        flush_outbox();
        ENetEvent event;
        int got = service(event, SERVICE_WAIT_MS);
        while (got > 0) {
            service_event(event);
            got = enet_host_service(host_, &event, 0);
        }
        pump();
        forget_aliases();
        for (ENetPeer *const peer : knocks_.expired(enet_time_get()))
            enet_peer_disconnect_now(peer, LEFT_FOREIGN);
        expire_handshakes();
        watch_silence();
        keep_knocking();
        report_received();
    }
    // What the game's flow sent last goes before the goodbye.
    act_on_fault();
    flush_outbox();
    say_goodbye();
}

// The guest looks the host's name up on a thread of the lookup's own, which a slow
// resolver may hold as long as it likes: this thread goes on, and stops when told.
// True once the host is found and the first knock is out.
bool NetLink::look_up()
{
    if (!lookup_) {
        try {
            lookup_ = std::make_unique<NameLookup>(host_name_);
        } catch (const init_error &error) {
            located_ = true;
            end_session(error.second);
            return false;
        }
    }
    if (!lookup_->done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(SERVICE_WAIT_MS));
        return false;
    }
    located_ = true;
    if (!lookup_->found(host_at_.ip)) {
        std::lock_guard<std::mutex> guard(lock_);
        state_ = LINK_CLOSED;
        problem_ = "Cannot find the host " + host_name_;
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        peer_address_ = ip_text(host_at_.ip);
        if (host_at_.ip.v6)
            route_ = ROUTE_IPV6;
    }
    // Behind a router that opens nothing, a knock would only be turned away: the host's
    // punch must come through first.
    if (invitation_.reply_needed)
        punching_ = true;
    else
        knock();
    return true;
}

// The requests that are due go out from the link's own socket, and the game may read what
// the servers said.
void NetLink::ask_stun()
{
    if (!stun_)
        return;
    // The router's mapping is kept while the outside address may be in a code on screen:
    // the host's while nobody holds the seat, the guest's while it waits for the punch.
    stun_->keep_alive(is_host ? state() == LINK_WAITING : punching_);
    stun_->step(gate_->socket(), enet_time_get());
    mind_ttl(stun_->report().ttl);
    std::lock_guard<std::mutex> guard(lock_);
    stun_report_ = stun_->report();
}

// The guest whose host's router opens nothing: once its own outside address is known (for
// the player to read out as the reply code), it punches towards the host's address, low
// enough never to reach the host's router; once the host's punch comes through, its own
// router is open to the host and the host's to it, and it knocks as any guest does.
//
// Where both have IPv6, it punches the host's IPv6 address as well, at once: no router
// translates there, and each home's firewall opens to the other by the datagrams it sends.
//
// Where its own router maps a port for the game, the reply code gives that: the host's
// packets come straight in, whatever either router does to other destinations' ports.
// The code goes out as soon as there is one the host can use: STUN's address, or the
// mapping, which replaces it when it comes later. Where STUN found no address, the
// router's answer is waited for; without a mapping the code still tells the host that no
// punch can find this end.
void NetLink::guest_punch()
{
    if (!punching_)
        return;
    const StunReport &report = stun_->report();
    const RouterReport router = mapping_ ? mapping_->report() : RouterReport();
    const bool mapped = mapping_ && router.state == ROUTER_MAPPED;
    const bool by_ipv4 = report.state == STUN_FOUND && !host_at_.ip.v6 && !host_at_.ip.empty();
    const bool by_ipv6 = by_both_ipv6();
    const bool dead_end = !mapped && !by_ipv4 && !by_ipv6;
    const bool router_asking = mapping_ && router.state == ROUTER_ASKING;
    if (!mapped && (report.state == STUN_ASKING || (dead_end && router_asking)))
        return;
    learn_reply(report, mapped ? &router : nullptr);
    const char *const dead_end_text =
        report.state == STUN_SYMMETRIC ? GUEST_SYMMETRIC_TEXT : GUEST_NO_ADDRESS_TEXT;
    if (dead_end && !told_dead_end_) {
        told_dead_end_ = true;
        set_news(dead_end_text);
    }
    if (knock_at_heard())
        return;
    const enet_uint32 now = enet_time_get();
    if (now - reply_since_ >= invitation_.punch_limit_ms) {
        punching_ = false;
        end_session(dead_end ? dead_end_text : GUEST_UNHEARD_TEXT);
        return;
    }
    if (punched_at_ != 0 && now - punched_at_ < GUEST_PUNCH_INTERVAL_MS)
        return;
    if (by_ipv4)
        punch_to({host_at_.ip, static_cast<uint16_t>(port)}, punch_ttl(report));
    if (by_ipv6)
        punch_to(invitation_.host_ipv6, 0);
    punched_at_ = now ? now : 1;
}

bool NetLink::by_both_ipv6() const
{
    return !own_ipv6_.ip.empty() && !invitation_.host_ipv6.ip.empty();
}

// The host's punch came through: the guest knocks where it came from. After one over
// IPv4 it waits a moment for one over IPv6 too, where both have it: that route needs no
// router's mapping to stay. True once it knocked.
bool NetLink::knock_at_heard()
{
    if (!heard_host_)
        return false;
    if (!heard_from_.ip.v6 && by_both_ipv6() &&
        enet_time_get() - heard_at_ < IPV6_PREFERENCE_MS)
        return false;
    punching_ = false;
    host_at_ = heard_from_;
    {
        std::lock_guard<std::mutex> guard(lock_);
        peer_address_ = ip_text(host_at_.ip);
        route_ = host_at_.ip.v6 ? ROUTE_IPV6 : reply_mapped_ ? ROUTE_GUEST_MAPPING : ROUTE_PUNCH;
    }
    knock();
    return true;
}

void NetLink::punch_to(const Endpoint &to, int ttl)
{
    mind_ttl(send_datagram(gate_->socket(), to, PUNCH_BYTES, PUNCH_SIZE, ttl));
}

// The guest's reply code: its router's mapping, or else the outside address the STUN
// servers saw, and the address and port a host on its own network would send to, learned
// once (the socket is bound by now, its STUN requests went out from it).
void NetLink::learn_reply(const StunReport &report, const RouterReport *mapping)
{
    if (reply_since_ == 0) {
        const enet_uint32 now = enet_time_get();
        reply_since_ = now ? now : 1;
        if (!host_at_.ip.v6 && !host_at_.ip.empty())
            local_ip_ = address_towards(host_at_.ip.v4, host_at_.port);
    }
    const bool found = report.state == STUN_FOUND;
    const bool ipv6 = by_both_ipv6();
    reply_mapped_ = mapping != nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    reply_.mapped = reply_mapped_;
    reply_.ip = mapping ? mapping->invite.ip : found ? report.ip : 0;
    reply_.port = mapping ? mapping->invite.port : found ? report.port : 0;
    reply_.local_ip = local_ip_;
    // Over IPv6 the game's port is its own, as on its own network.
    reply_.local_port = local_ip_ != 0 || ipv6 ? static_cast<uint16_t>(gate_->port()) : 0;
    reply_.has_ipv6 = ipv6;
    reply_.ipv6 = own_ipv6_.ip.bytes;
}

// The host, given the guest's reply code: its first punches open its own router only, the
// ones after them reach the guest's router, which the guest's punches have opened already.
// A port that the guest's router mapped is open from the start: every punch goes all the
// way, and the guest knocks back at the first it hears.
void NetLink::host_punch()
{
    if (!is_host)
        return;
    const enet_uint32 now = enet_time_get();
    bool fresh = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!reply_empty(punch_asked_)) {
            punch_to_ = punch_asked_;
            punch_mapped_ = punch_asked_.mapped;
            punch_asked_ = ReplyAddress();
            punch_started_ = now;
            punches_ = 0;
            fresh = true;
        }
    }
    // Asked just before the punch, the STUN server refreshes the router's mapping, and a
    // port that moved all the same is seen at once.
    if (fresh && stun_) {
        stun_->ask_now();
        ask_stun();
    }
    if (reply_empty(punch_to_))
        return;
    if (now - punch_started_ >= HOST_PUNCH_LIMIT_MS || state() == LINK_PLAYING) {
        punch_to_ = ReplyAddress();
        return;
    }
    if (punches_ > 0 && now - punched_at_ < HOST_PUNCH_INTERVAL_MS)
        return;
    const bool low = punches_ < PUNCH_LOW_TTL_COUNT && stun_ && !punch_mapped_;
    const int ttl = low ? punch_ttl(stun_->report()) : 0;
    if (punch_to_.ip != 0)
        punch_to({IpAddress::ipv4(punch_to_.ip), punch_to_.port}, ttl);
    // A router that does not send datagrams for its own outside address back in (most do
    // not) keeps that punch from a guest behind it: this one goes to it on its network.
    const bool local_differs =
        punch_to_.local_ip != punch_to_.ip || punch_to_.local_port != punch_to_.port;
    if (punch_to_.local_ip != 0 && local_differs)
        punch_to({IpAddress::ipv4(punch_to_.local_ip), punch_to_.local_port}, ttl);
    // Over IPv6 no router translates: the guest's firewall, opened by its own punches,
    // lets this one in, and this one opens the host's to the guest's knock.
    if (punch_to_.has_ipv6 && !own_ipv6_.ip.empty())
        punch_to({IpAddress::ipv6(punch_to_.ipv6), punch_to_.local_port}, 0);
    ++punches_;
    punched_at_ = now;
}

// A TTL that the system would not lower, or would not set back, is said once of each kind,
// on the status line and on standard error: either can leave the punch, or the whole game,
// silently dead.
void NetLink::mind_ttl(ttl_trouble trouble)
{
    if (trouble <= ttl_told_)
        return;
    ttl_told_ = trouble;
    const char *const text = trouble == TTL_LEFT_LOW ? TTL_LEFT_LOW_TEXT : TTL_NOT_LOWERED_TEXT;
    std::fprintf(stderr, "%s\n", text);
    set_news(text);
}

// A punch is swallowed wherever it comes from; the guest hears in it that the host's way is
// open, and knocks where the first one came from.
bool NetLink::hear_punch(const Endpoint &from, const uint8_t *data, std::size_t size)
{
    if (size != PUNCH_SIZE || std::memcmp(data, PUNCH_BYTES, PUNCH_SIZE) != 0)
        return false;
    if (is_host || !punching_ || !punch_from_host(from))
        return true;
    // The first that came, or the first over IPv6 after one over IPv4.
    if (!heard_host_ || (from.ip.v6 && !heard_from_.ip.v6)) {
        heard_host_ = true;
        heard_from_ = from;
        const enet_uint32 now = enet_time_get();
        heard_at_ = now ? now : 1;
    }
    return true;
}

// A punch is a few public bytes that anyone may send, so the guest's knock follows one only
// from the two ways the host's can come: the invite code's address, through the routers;
// or, where the two share one router, across the guest's own network, from the host's
// address there, which no code tells. The latter is one of the blocks the internet cannot
// reach, the guest's own, so only a machine on that network could steer the knock.
//
// Over IPv6 the host's punch comes from the address and port its code gave. A host whose
// router gives every destination a port of its own sends from a port no code tells: only a
// guest whose router mapped a port hears it, and from the code's address alone.
bool NetLink::punch_from_host(const Endpoint &from) const
{
    if (from.ip.v6)
        return from == invitation_.host_ipv6;
    if (from.ip == host_at_.ip && (from.port == port || reply_mapped_))
        return true;
    return local_ip_ != 0 && ipv4_in_one_unreachable_block(from.ip.v4, local_ip_);
}

// Every datagram that reaches the game's port, with its real sender, before ENet sees it:
// STUN's answers and punches are the link's own; a knock that ENet would give room to goes
// on only when admitted; everything else goes on to ENet, which knows its sender or drops it.
datagram_verdict NetLink::hear(const Endpoint &from, const uint8_t *data, std::size_t size)
{
    if (peer_ && from == endpoint_of(peer_))
        quiet_ms_ = 0;
    if (stun_ && !from.ip.v6 && stun_->hear(from.ip.v4, from.port, data, size))
        return DATAGRAM_SWALLOWED;
    if (hear_punch(from, data, size))
        return DATAGRAM_SWALLOWED;
    uint32_t connect_data = 0;
    if (!connect_request(data, size, connect_data))
        return DATAGRAM_TO_ENET;
    return admit_knock(from, connect_data) ? DATAGRAM_ADMITTED : DATAGRAM_SWALLOWED;
}

void NetLink::pump()
{
    gate_->pump([this](const Endpoint &from, const uint8_t *data,
                       std::size_t size) { return hear(from, data, size); },
                enet_time_get());
}

// What the port holds is heard and handed on, ENet takes it, and what ENet sent leaves.
int NetLink::service(ENetEvent &event, uint32_t wait_ms)
{
    gate_->wait(host_->socket, static_cast<int>(wait_ms));
    pump();
    const int got = enet_host_service(host_, &event, 0);
    pump();
    return got;
}

// The aliases of endpoints that ENet let go are closed once they are quiet: a stranger's
// knock holds a loopback socket no longer than ENet holds its slot.
void NetLink::forget_aliases()
{
    gate_->forget_unused(
        [this](const LoopbackAddress &alias) {
            for (std::size_t i = 0; i < host_->peerCount; ++i) {
                const ENetPeer &peer = host_->peers[i];
                if (peer.state != ENET_PEER_STATE_DISCONNECTED && loopback_of(peer.address) == alias)
                    return true;
            }
            return false;
        },
        enet_time_get(), ALIAS_IDLE_MS);
}

Endpoint NetLink::endpoint_of(const ENetPeer *peer) const
{
    Endpoint remote;
    gate_->endpoint_of(loopback_of(peer->address), remote);
    return remote;
}

// The invite's key takes a few tenths of a second: it is made on a thread of its own,
// never the game's, while this one goes on with ENet, STUN and the plain knocks of the
// host's own network. Should no thread start, this one makes it when it is first needed.
void NetLink::start_invite_key()
{
    if (!is_host && !invitation_.with_code)
        return;
    const uint64_t secret = is_host ? invite_secret : invitation_.secret;
    try {
        invite_making_ = std::async(std::launch::async, invite_key, secret);
    } catch (const std::system_error &) {
        invite_making_ = std::async(std::launch::deferred, invite_key, secret);
    }
}

// Waits for the invite's key where a knock or a proof needs it, the first time only.
void NetLink::await_invite_key()
{
    if (!invite_making_.valid())
        return;
    const ProofKey key = invite_making_.get();
    if (is_host)
        keys_.hold_invite(key);
    else
        guest_invite_ = key;
}

// A guest knocks and is knocked at by nobody: its one slot is its own knock's. The host
// answers a knock only when admitted and when there is room for it, and never a source
// that has guessed at the tag too often.
bool NetLink::admit_knock(const Endpoint &from, uint32_t connect_data)
{
    if (!is_host)
        return false;
    const IpAddress &ip = from.ip;
    const enet_uint32 now = enet_time_get();
    if (wrong_tags_.ignored(ip, now))
        return false;
    if (!knock_is_ours(connect_data) || !unreachable_from_internet(ip))
        await_invite_key();
    const knock_verdict knock = knock_admitted(connect_data, ip, keys_);
    if (knock == KNOCK_DROPPED) {
        wrong_tags_.count(ip, now);
        if (knock_is_ours(connect_data) && strangers_.to_name(ip, now))
            set_news("Turned away a player without the invite code from " + ip_text(ip));
        return false;
    }
    switch (room_for(knock, slots_taken(), host_->peerCount)) {
    case ROOM_FREE:
        return true;
    case ROOM_TO_MAKE:
        make_room();
        return true;
    case ROOM_NONE:
        return false;
    }
    return false;
}

std::size_t NetLink::slots_taken() const
{
    std::size_t taken = 0;
    for (std::size_t i = 0; i < host_->peerCount; ++i)
        if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
            ++taken;
    return taken;
}

// Every slot is taken and a knock with a tag is at the door: the knock that has waited
// longest without proving anything goes, never the guest in player 2's seat.
void NetLink::make_room()
{
    const enet_uint32 now = enet_time_get();
    ENetPeer *oldest = nullptr;
    enet_uint32 oldest_wait = 0;
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer &peer = host_->peers[i];
        if (&peer == peer_ || peer.state == ENET_PEER_STATE_DISCONNECTED)
            continue;
        const Knocks::Pending *const knock = knocks_.find(&peer);
        const enet_uint32 since = knock ? knock->since : handshake_since_[i];
        const enet_uint32 wait = since ? now - since : 0;
        if (!oldest || wait > oldest_wait) {
            oldest = &peer;
            oldest_wait = wait;
        }
    }
    if (!oldest)
        return;
    knocks_.forget(oldest);
    enet_peer_reset(oldest);
}

// A handshake ENet began for a knock (or a knock that connected and has not greeted)
// holds its room GREETING_LIMIT_MS at most: one never finished is dropped.
void NetLink::expire_handshakes()
{
    if (!is_host)
        return;
    const enet_uint32 now = enet_time_get();
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer &peer = host_->peers[i];
        if (!in_handshake(peer)) {
            handshake_since_[i] = 0;
            continue;
        }
        if (handshake_since_[i] == 0)
            handshake_since_[i] = now ? now : 1;
        else if (now - handshake_since_[i] >= GREETING_LIMIT_MS) {
            enet_peer_reset(&peer);
            handshake_since_[i] = 0;
        }
    }
}

void NetLink::act_on_fault()
{
    std::string why;
    {
        std::lock_guard<std::mutex> guard(lock_);
        why.swap(fault_);
    }
    if (!why.empty() && peer_)
        drop(why);
}

// The game's messages join the log of the session; they leave at once while the other
// machine plays, and when it is back otherwise.
void NetLink::flush_outbox()
{
    std::deque<Message> outgoing;
    bool playing;
    {
        std::lock_guard<std::mutex> guard(lock_);
        outgoing.swap(outbox_);
        playing = state_ == LINK_PLAYING;
    }
    if (outgoing.empty())
        return;
    const std::size_t first = sent_log_.size();
    for (const Message &message : outgoing)
        sent_log_.push_back(encode_message(message));
    if (playing && peer_) {
        send_logged(first);
        enet_host_flush(host_);
    }
}

void NetLink::send_logged(std::size_t from)
{
    for (std::size_t i = from; i < sent_log_.size(); ++i) {
        const std::vector<uint8_t> &bytes = sent_log_[i];
        ENetPacket *const packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(peer_, 0, packet) != 0) {
            enet_packet_destroy(packet);
            return;
        }
        bytes_sent_ += static_cast<long>(bytes.size());
    }
}

void NetLink::send_now(ENetPeer *peer, const Message &message)
{
    const std::vector<uint8_t> bytes = encode_message(message);
    ENetPacket *const packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, 0, packet) != 0) {
        enet_packet_destroy(packet);
        return;
    }
    bytes_sent_ += static_cast<long>(bytes.size());
}

void NetLink::service_event(const ENetEvent &event)
{
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        on_connect(event.peer);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        on_packet(event.peer, event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        on_disconnect(event.peer, event.data);
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

void NetLink::on_connect(ENetPeer *peer)
{
    if (!is_host) {
        // Only its own knock: anything else that reached the guest's slot is let go at once.
        if (peer != peer_) {
            enet_peer_reset(peer);
            return;
        }
        keep_watch(peer);
        quiet_ms_ = 0;
        Message hello;
        hello.version = version_;
        hello.kind = greeting_;
        hello.count = received_;
        send_now(peer, hello);
        return;
    }
    // Only a greeting makes a guest: until then the knock waits, and is dropped when
    // it does not greet in time, whoever else is playing or knocking.
    keep_watch(peer);
    knocks_.add(peer, enet_time_get());
}

void NetLink::refuse(ENetPeer *peer, const GreetingAnswer &answer)
{
    Message refused;
    refused.type = MSG_REFUSED;
    refused.reason = answer.reason;
    send_now(peer, refused);
    enet_peer_disconnect_later(peer, LEFT_LOST);
    // It goes when it has heard why, or when its greeting's time is up, whichever is first.
    knocks_.refuse(peer);
    // A stranger's address is named once, however often it tries.
    if (answer.news.empty() ||
        (answer.reason == REFUSED_NOT_INVITED &&
         !strangers_.to_name(endpoint_of(peer).ip, enet_time_get())))
        return;
    set_news(answer.news);
}

void NetLink::on_packet(ENetPeer *peer, const uint8_t *data, std::size_t size)
{
    if (is_host && peer != peer_) {
        on_greeting(peer, data, size);
        return;
    }
    if (peer != peer_)
        return;
    Message message;
    if (!decode_message(data, size, message)) {
        drop(other_player(is_host) + " sent a message this game cannot read");
        return;
    }
    const link_state now = state();
    if (now == LINK_PLAYING && message.type == MSG_RECEIVED) {
        // What the other has is forgotten here.
        while (log_start_ < message.count && !sent_log_.empty()) {
            sent_log_.pop_front();
            ++log_start_;
        }
    } else if (now == LINK_PLAYING) {
        accept_message(message);
    } else if (!is_host) {
        on_guest_handshake(message);
    } else {
        drop(other_player(is_host) + " sent a message out of turn");
    }
}

// A knock's greeting, judged by the admission: its HELLO, then its proof.
void NetLink::on_greeting(ENetPeer *peer, const uint8_t *data, std::size_t size)
{
    Knocks::Pending *const knock = knocks_.find(peer);
    if (!knock || knock->refused)
        return;
    GreetingAnswer answer;
    if (!knock->challenged) {
        answer = answer_hello(data, size, keys_, knock->hello);
        if (answer.verdict == GREETING_CHALLENGE) {
            knock->challenged = true;
            knock->challenge = random_token();
            Message challenge;
            challenge.type = MSG_CHALLENGE;
            challenge.token = knock->challenge;
            send_now(peer, challenge);
            return;
        }
    } else {
        await_invite_key();
        answer = answer_proof(data, size, knock->hello, knock->challenge, keys_,
                              endpoint_of(peer).ip);
    }
    if (answer.verdict == GREETING_REFUSED) {
        refuse(peer, answer);
        return;
    }
    const Knocks::Pending taken = *knock;
    knocks_.forget(peer);
    if (answer.verdict == GREETING_WELCOME || answer.verdict == GREETING_RETURN)
        admit(peer, taken, answer.verdict);
    else
        enet_peer_disconnect_now(peer, LEFT_FOREIGN);
}

// A guest takes player 2's seat, or the guest that held it is back: on its new connection
// the messages it missed go again, and it is told how many of its own arrived.
void NetLink::admit(ENetPeer *peer, const Knocks::Pending &knock, greeting_verdict verdict)
{
    if (peer_ && peer_ != peer)
        enet_peer_reset(peer_);
    peer_ = peer;
    quiet_ms_ = 0;
    Message welcome;
    welcome.type = MSG_WELCOME;
    if (verdict == GREETING_WELCOME) {
        welcome.token = random_token();
        keys_.keep_seat(welcome.token);
        sent_log_.clear();
        log_start_ = received_ = reported_ = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++session_;
            inbox_.clear();
        }
        send_now(peer_, welcome);
    } else {
        welcome.count = received_;
        send_now(peer_, welcome);
        if (knock.hello.count < log_start_ || knock.hello.count > log_start_ + sent_log_.size()) {
            drop("Player 2 came back out of step");
            return;
        }
        send_logged(knock.hello.count - log_start_);
    }
    const Endpoint guest = endpoint_of(peer_);
    std::lock_guard<std::mutex> guard(lock_);
    state_ = LINK_PLAYING;
    peer_address_ = ip_text(guest.ip);
    route_ = guest.ip.v6            ? ROUTE_IPV6
             : punch_started_ == 0 ? ROUTE_DIRECT
             : punch_mapped_       ? ROUTE_GUEST_MAPPING
                                   : ROUTE_PUNCH;
}

// The guest's side of the greeting: the host's challenge, then its answer.
void NetLink::on_guest_handshake(const Message &message)
{
    if (message.type == MSG_CHALLENGE) {
        ProofKey key;
        const ProofKey *holding = nullptr;
        if (greeting_ == HELLO_RETURN) {
            key = ticket_key(ticket_);
            holding = &key;
        } else if (invitation_.with_code) {
            holding = &guest_invite_;
        }
        send_now(peer_, proof_of(message.token, greeting_, holding));
        return;
    }
    if (message.type == MSG_WELCOME || message.type == MSG_REFUSED) {
        hear_answer(message);
        return;
    }
    drop(other_player(is_host) + " sent a message out of turn");
}

void NetLink::hear_answer(const Message &answer)
{
    const std::string problem = welcome_problem(answer, version_);
    if (!problem.empty()) {
        enet_peer_disconnect(peer_, LEFT_GOODBYE);
        peer_ = nullptr;
        std::lock_guard<std::mutex> guard(lock_);
        state_ = LINK_CLOSED;
        problem_ = problem;
        return;
    }
    quiet_ms_ = 0;
    if (greeting_ == HELLO_JOIN) {
        ticket_ = answer.token;
        greeting_ = HELLO_RETURN;
        std::lock_guard<std::mutex> guard(lock_);
        ++session_;
    } else {
        if (answer.count < log_start_ || answer.count > log_start_ + sent_log_.size()) {
            drop("Player 1 took this game back out of step");
            return;
        }
        send_logged(answer.count - log_start_);
    }
    std::lock_guard<std::mutex> guard(lock_);
    state_ = LINK_PLAYING;
}

void NetLink::accept_message(const Message &message)
{
    if (!message_allowed(!is_host, message)) {
        drop(other_player(is_host) + " sent a message this game does not allow");
        return;
    }
    ++received_;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (inbox_.size() < INBOX_LIMIT) {
            inbox_.push_back(message);
            return;
        }
    }
    drop(other_player(is_host) + " sent more messages than this game can take");
}

// The connection is cut with the reason, the other machine told why, and the game
// told in words.
void NetLink::drop(const std::string &why)
{
    if (peer_)
        enet_peer_disconnect(peer_, LEFT_MALFORMED);
    end_session(why + ": the connection was dropped");
}

void NetLink::on_disconnect(ENetPeer *peer, uint32_t reason, const std::string &why)
{
    knocks_.forget(peer);
    if (peer != peer_)
        return;
    const link_state now = state();
    if (!why.empty()) {
        end_session(why);
        return;
    }
    // The other machine said goodbye, or found this one's messages senseless.
    if (reason == LEFT_GOODBYE || reason == LEFT_MALFORMED || reason == LEFT_FOREIGN) {
        if (now == LINK_PLAYING)
            end_session(reason == LEFT_MALFORMED
                            ? other_player(is_host) + " could not read this game's messages"
                            : other_player(is_host) + " has left");
        else if (!is_host && now == LINK_CONNECTING)
            end_session("Cannot reach the host " + endpoint_text(host_at_));
        else if (now == LINK_AWAY)
            peer_ = nullptr;   // a knock of the guest's on its way back: it knocks again
        return;
    }
    // Lost, or told by the other end that it lost this one.
    if (now == LINK_PLAYING) {
        go_away();
    } else if (!is_host && now == LINK_CONNECTING) {
        end_session("Cannot reach the host " + endpoint_text(host_at_));
    } else {
        peer_ = nullptr;
    }
}

// The other machine is gone for good (or was never there): the host frees player 2's
// seat, the guest's link closes; why is what the game is told.
void NetLink::end_session(const std::string &why)
{
    peer_ = nullptr;
    keys_.free_seat();
    sent_log_.clear();
    std::lock_guard<std::mutex> guard(lock_);
    const bool had_guest = state_ == LINK_PLAYING || state_ == LINK_AWAY;
    inbox_.clear();
    outbox_.clear();
    if (is_host) {
        state_ = LINK_WAITING;
        if (had_guest || !why.empty())
            news_ = why;
        return;
    }
    state_ = LINK_CLOSED;
    if (problem_.empty() || had_guest)
        problem_ = why;
}

// The other machine went quiet: the connection is let go, and the seat is kept while it
// comes back. The other end, should it still hear this one, is told to knock anew.
void NetLink::go_away()
{
    if (peer_) {
        enet_peer_disconnect_now(peer_, LEFT_AWAY);
        peer_ = nullptr;
    }
    knocked_at_ = 0;
    std::lock_guard<std::mutex> guard(lock_);
    state_ = LINK_AWAY;
    away_since_ = enet_time_get();
}

// A knock at the host: the first, or one on the way back. A host on this machine's own
// network lets this game's plain knock in, and the code is proved after its challenge, so
// that a wrong code is refused in words; from the internet only the code's tag gets in.
void NetLink::knock()
{
    LoopbackAddress alias;
    if (!gate_->alias_for(host_at_, alias, enet_time_get())) {
        end_session("No connection could be started");
        return;
    }
    ENetAddress address;
    address.host = htonl(alias.ip);
    address.port = alias.port;
    await_invite_key();
    uint32_t data = connect_data(version_);
    if (greeting_ == HELLO_RETURN)
        data = knock_tag(ticket_key(ticket_));
    else if (invitation_.with_code && !unreachable_from_internet(host_at_.ip))
        data = knock_tag(guest_invite_);
    peer_ = enet_host_connect(host_, &address, 1, data);
    knocked_at_ = enet_time_get();
    if (!peer_) {
        end_session("No connection could be started");
        return;
    }
    enet_peer_timeout(peer_, 0, KNOCK_TIMEOUT_MINIMUM_MS, KNOCK_TIMEOUT_MAXIMUM_MS);
}

// While the other machine is away: the guest knocks afresh until it is let back in; on
// both ends the seat is given up after RETURN_LIMIT_MS.
void NetLink::keep_knocking()
{
    if (state() != LINK_AWAY)
        return;
    const enet_uint32 now = enet_time_get();
    if (now - away_since_ >= RETURN_LIMIT_MS) {
        if (peer_) {
            enet_peer_reset(peer_);
            peer_ = nullptr;
        }
        const char *const why = is_host ? "Player 2 has left" : "Lost the connection to player 1";
        // Said on standard error too, as it happens: when a seat was let go is on record to
        // the moment, however late a busy machine draws it.
        std::fprintf(stderr, "rovodoruvo: %s: the seat was given up after %.1f s away\n", why,
                     (now - away_since_) / 1000.0);
        end_session(why);
        return;
    }
    if (is_host || now - knocked_at_ < RETURN_KNOCK_MS)
        return;
    // A knock that is still waiting for an answer from a host it cannot reach goes; one
    // the host has answered is given the greeting's time.
    if (peer_ && peer_->state != ENET_PEER_STATE_CONNECTING &&
        now - knocked_at_ < GREETING_LIMIT_MS + RETURN_KNOCK_MS)
        return;
    if (peer_)
        enet_peer_reset(peer_);
    knock();
}

void NetLink::watch_silence()
{
    const enet_uint32 now = enet_time_get();
    // A pause of this machine's own counts for no more than LISTENING_GAP_MS: what came
    // meanwhile is heard by the service that follows it.
    const enet_uint32 gap = now - last_listened_;
    last_listened_ = now;
    quiet_ms_ += gap < LISTENING_GAP_MS ? gap : LISTENING_GAP_MS;
    // Silent: nothing heard since its last datagram (or since it connected or greeted) for
    // longer than the limit of this machine's listening.
    if (!peer_ || state() != LINK_PLAYING) {
        quiet_ms_ = 0;
        return;
    }
    if (quiet_ms_ >= SILENCE_LIMIT_MS)
        go_away();
}

void NetLink::report_received()
{
    const enet_uint32 now = enet_time_get();
    if (received_ == reported_ || now - reported_at_ < REPORT_INTERVAL_MS || !peer_ ||
        state() != LINK_PLAYING)
        return;
    Message report;
    report.type = MSG_RECEIVED;
    report.count = received_;
    send_now(peer_, report);
    reported_ = received_;
    reported_at_ = now;
}

void NetLink::say_goodbye()
{
    if (!peer_)
        return;
    // A knock on the way back has nobody to say goodbye to yet.
    if (state() != LINK_PLAYING) {
        enet_peer_reset(peer_);
        return;
    }
    enet_peer_disconnect_later(peer_, LEFT_GOODBYE);
    const auto give_up = std::chrono::steady_clock::now() + GOODBYE_WAIT;
    ENetEvent event;
    while (std::chrono::steady_clock::now() < give_up) {
        if (service(event, 10) <= 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == peer_)
            return;
    }
    // What the game sent last was not all acknowledged in time: the goodbye goes at once,
    // so that the other machine is told, rather than left to wait for this one to return.
    enet_peer_disconnect_now(peer_, LEFT_GOODBYE);
    pump();
}
