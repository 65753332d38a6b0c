// The connection's own thread: ENet serviced every millisecond or two, the knocks and
// greetings handed to the admission, every packet decoded and checked before the game's
// flow sees it, the watch on the other machine's silence, and its leaving turned into words.
#include "link.h"

#include "constants.h"

#include <enet/enet.h>

#include <chrono>
#include <system_error>

namespace {

// The other machine is heard by every datagram that comes from it: a message, a ping, an
// acknowledgement or a resend. ENet's own clock of it (lastReceiveTime) moves only when
// one of this machine's reliable packets is acknowledged, and its pings wait while one is
// not; on a lossy link a packet lost three times over leaves seconds without an
// acknowledgement from a machine that is still talking. So the link keeps its own watch:
// a machine not heard at all for SILENCE_LIMIT_MS while this one was listening is gone,
// inside the five seconds in which a player is told. A pause of this machine's own longer
// than LISTENING_GAP_MS (a machine too loaded to run the link's thread) starts the watch
// again: the silence was its own. ENet's own limits, for a packet never acknowledged, lie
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
// How long one service call may wait for a packet: the delay a message sent by the game
// can see before it leaves.
const enet_uint32 SERVICE_WAIT_MS = 1;
// A goodbye is given this long to be heard before the connection is cut.
const auto GOODBYE_WAIT = std::chrono::milliseconds(500);
// The guest, and room for a few strangers knocking at the same time, each dropped within
// the greeting limit.
const std::size_t HOST_PEERS = 8;
// What ENet may hold for one machine, in bytes: a few hundred of the game's messages.
const std::size_t WAITING_DATA_LIMIT = 16 * 1024;

std::string other_player(bool is_host)
{
    return is_host ? "Player 2" : "Player 1";
}

std::string ip_of(const ENetAddress &address)
{
    char text[64];
    if (enet_address_get_host_ip(&address, text, sizeof text) != 0)
        return "an unknown address";
    return text;
}

// The link whose ENet host this thread services, for the datagrams' hook.
thread_local NetLink *serviced_link = nullptr;

void keep_watch(ENetPeer *peer)
{
    enet_peer_ping_interval(peer, PING_INTERVAL_MS);
    enet_peer_timeout(peer, 0, TIMEOUT_MINIMUM_MS, TIMEOUT_MAXIMUM_MS);
}

// An ENet host that takes no packet longer than any version's longest, and keeps little
// for each machine: the game's messages are a few bytes each.
ENetHost *game_host(const ENetAddress *address, std::size_t peers)
{
    ENetHost *const host = enet_host_create(address, peers, 1, 0, 0);
    if (host) {
        host->maximumPacketSize = MAX_PACKET_SIZE;
        host->maximumWaitingData = WAITING_DATA_LIMIT;
    }
    return host;
}

} // namespace

NetLibrary::NetLibrary()
{
    if (enet_initialize() != 0)
        throw init_error("Error starting the network.\n\n", "ENet could not be initialised");
}

NetLibrary::~NetLibrary()
{
    enet_deinitialize();
}

NetLink::NetLink(bool is_host_, int port_, ENetHost *host, uint16_t version)
    : is_host(is_host_), port(port_), host_(host), version_(version),
      state_(is_host_ ? LINK_WAITING : LINK_CONNECTING)
{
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

std::unique_ptr<NetLink> NetLink::host(int port)
{
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = static_cast<enet_uint16>(port);
    ENetHost *const host = game_host(&address, HOST_PEERS);
    if (!host)
        throw init_error("Error hosting a network game.\n\n",
                         "UDP port " + std::to_string(port) + " cannot be used");
    // Asked for any free port, the socket knows which one it got.
    ENetAddress bound;
    if (enet_socket_get_address(host->socket, &bound) == 0)
        port = bound.port;
    return start(new NetLink(true, port, host, NET_PROTOCOL_VERSION));
}

std::unique_ptr<NetLink> NetLink::join(const std::string &name, int port, uint16_t version)
{
    ENetAddress address;
    if (enet_address_set_host(&address, name.c_str()) != 0)
        throw init_error("Error joining a network game.\n\n", "Cannot find the host " + name);
    address.port = static_cast<enet_uint16>(port);
    ENetHost *const host = game_host(nullptr, 1);
    if (!host)
        throw init_error("Error joining a network game.\n\n", "No UDP socket could be opened");
    ENetPeer *const peer = enet_host_connect(host, &address, 1, connect_data(version));
    if (!peer) {
        enet_host_destroy(host);
        throw init_error("Error joining a network game.\n\n", "No connection could be started");
    }
    enet_peer_timeout(peer, 0, KNOCK_TIMEOUT_MINIMUM_MS, KNOCK_TIMEOUT_MAXIMUM_MS);
    NetLink *const link = new NetLink(false, port, host, version);
    link->peer_ = peer;
    link->peer_address_ = ip_of(address);
    return start(link);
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

std::string NetLink::peer_address() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return peer_address_;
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
    if (state_ == LINK_PLAYING)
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

void NetLink::run()
{
    serviced_link = this;
    host_->intercept = &NetLink::hear_datagram;
    while (!stop_) {
        act_on_fault();
        flush_outbox();
        ENetEvent event;
        int got = enet_host_service(host_, &event, SERVICE_WAIT_MS);
        while (got > 0) {
            service_event(event);
            got = enet_host_service(host_, &event, 0);
        }
        expire_knocks();
        watch_silence();
    }
    say_goodbye();
}

// Every datagram that reaches the link's socket, before ENet reads it; ENet goes on as usual.
int NetLink::hear_datagram(ENetHost *host, ENetEvent *)
{
    NetLink *const link = serviced_link;
    if (link && link->peer_ && host->receivedAddress.host == link->peer_->address.host &&
        host->receivedAddress.port == link->peer_->address.port)
        link->heard_at_ = enet_time_get();
    return 0;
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

void NetLink::flush_outbox()
{
    std::deque<Message> outgoing;
    {
        std::lock_guard<std::mutex> guard(lock_);
        outgoing.swap(outbox_);
    }
    if (outgoing.empty() || !peer_)
        return;
    for (const Message &message : outgoing)
        send_now(peer_, message);
    enet_host_flush(host_);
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
        on_connect(event.peer, event.data);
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

void NetLink::on_connect(ENetPeer *peer, uint32_t data)
{
    keep_watch(peer);
    if (!is_host) {
        watched_since_ = enet_time_get();
        Message hello;
        hello.version = version_;
        send_now(peer, hello);
        return;
    }
    // Another program's knock is turned away before it can take any room.
    if (!knock_is_ours(data)) {
        enet_peer_disconnect_now(peer, LEFT_FOREIGN);
        return;
    }
    // Only a greeting makes a guest: until then the knock waits, and is dropped when
    // it does not greet in time, whoever else is playing or knocking.
    knocks_.add(peer, enet_time_get());
}

void NetLink::expire_knocks()
{
    for (ENetPeer *const peer : knocks_.expired(enet_time_get()))
        enet_peer_disconnect_now(peer, LEFT_FOREIGN);
}

void NetLink::refuse(ENetPeer *peer, refusal_reason reason)
{
    Message refused;
    refused.type = MSG_REFUSED;
    refused.reason = reason;
    send_now(peer, refused);
    enet_peer_disconnect_later(peer, LEFT_EXIT);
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
    if (!decode_message(data, size, message))
        drop(other_player(is_host) + " sent a message this game cannot read");
    else if (state() == LINK_PLAYING)
        accept_message(message);
    else if (!is_host && (message.type == MSG_WELCOME || message.type == MSG_REFUSED))
        hear_answer(message);
    else
        drop(other_player(is_host) + " sent a message out of turn");
}

// The first packet of a knock that waits: its greeting, judged by the admission.
void NetLink::on_greeting(ENetPeer *peer, const uint8_t *data, std::size_t size)
{
    if (!knocks_.forget(peer))
        return;
    const GreetingAnswer answer = answer_greeting(data, size, peer_ != nullptr);
    switch (answer.verdict) {
    case GREETING_FOREIGN:
        enet_peer_disconnect_now(peer, LEFT_FOREIGN);
        return;
    case GREETING_REFUSED:
        refuse(peer, answer.reason);
        if (!answer.news.empty()) {
            std::lock_guard<std::mutex> guard(lock_);
            news_ = answer.news;
        }
        return;
    case GREETING_WELCOME:
        break;
    }
    peer_ = peer;
    watched_since_ = enet_time_get();
    send_now(peer_, Message{MSG_WELCOME});
    std::lock_guard<std::mutex> guard(lock_);
    state_ = LINK_PLAYING;
    peer_address_ = ip_of(peer_->address);
}

void NetLink::hear_answer(const Message &answer)
{
    std::lock_guard<std::mutex> guard(lock_);
    const std::string problem = welcome_problem(answer, version_);
    if (problem.empty()) {
        state_ = LINK_PLAYING;
        return;
    }
    state_ = LINK_CLOSED;
    problem_ = problem;
    enet_peer_disconnect(peer_, LEFT_EXIT);
    peer_ = nullptr;
}

void NetLink::accept_message(const Message &message)
{
    if (!message_allowed(!is_host, message)) {
        drop(other_player(is_host) + " sent a message this game does not allow");
        return;
    }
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
    enet_peer_disconnect(peer_, LEFT_MALFORMED);
    on_disconnect(peer_, LEFT_MALFORMED, why + ": the connection was dropped");
}

// Why, when given, is what the game is told, set with the state so that it never sees one
// without the other.
void NetLink::on_disconnect(ENetPeer *peer, uint32_t reason, const std::string &why)
{
    knocks_.forget(peer);
    if (peer != peer_)
        return;
    peer_ = nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    const bool was_playing = state_ == LINK_PLAYING;
    inbox_.clear();
    outbox_.clear();
    const std::string left = reason == LEFT_MALFORMED
                                 ? other_player(is_host) + " could not read this game's messages"
                                 : other_player(is_host) + " has left";
    if (is_host) {
        state_ = LINK_WAITING;
        if (!why.empty())
            news_ = why;
        else if (was_playing)
            news_ = left;
        return;
    }
    state_ = LINK_CLOSED;
    if (!why.empty())
        problem_ = why;
    else if (was_playing)
        problem_ = left;
    else if (problem_.empty())
        problem_ = "Cannot reach the host " + peer_address_ + ":" + std::to_string(port);
}

void NetLink::watch_silence()
{
    const enet_uint32 now = enet_time_get();
    if (now - last_listened_ > LISTENING_GAP_MS)
        listening_since_ = now;
    last_listened_ = now;
    // Silent: nothing heard since its last datagram (or since it connected or greeted, or
    // since this machine listens again) for longer than the limit.
    if (!peer_ || peer_->state != ENET_PEER_STATE_CONNECTED ||
        now - heard_at_ < SILENCE_LIMIT_MS || now - watched_since_ < SILENCE_LIMIT_MS ||
        now - listening_since_ < SILENCE_LIMIT_MS)
        return;
    ENetPeer *const gone = peer_;
    on_disconnect(gone, LEFT_EXIT);
    // Should it only have been slow, it hears at once that it is no longer in the game.
    enet_peer_disconnect_now(gone, LEFT_EXIT);
}

void NetLink::say_goodbye()
{
    if (!peer_)
        return;
    enet_peer_disconnect(peer_, LEFT_EXIT);
    const auto give_up = std::chrono::steady_clock::now() + GOODBYE_WAIT;
    ENetEvent event;
    while (std::chrono::steady_clock::now() < give_up) {
        if (enet_host_service(host_, &event, 10) <= 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            return;
    }
    enet_peer_reset(peer_);
}
