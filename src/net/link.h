// One end of a network game's connection. ENet is serviced on a thread of its own, so the
// other machine's messages, and its leaving, are seen whatever screen the game is drawing;
// the game's flow only sends and takes whole, checked messages.
//
// A connection that goes quiet is not the end: the guest keeps knocking, from whatever
// address it then has, and the host lets the same guest back into its seat for
// RETURN_LIMIT_MS. Each end keeps what it sent until the other says it arrived, and sends
// again whatever the other missed, so the two games go on from the very same messages.
#pragma once

#include "address.h"
#include "admission.h"
#include "gate.h"
#include "invite.h"
#include "net_protocol.h"
#include "options.h"
#include "stun.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _ENetHost;
struct _ENetPeer;
class Gate;
class NameLookup;
class PortMapping;
struct RouterReport;

enum link_state {
    LINK_WAITING,     // host: nobody holds player 2's seat
    LINK_CONNECTING,  // guest: looking the host up, knocking at it, or greeting it
    LINK_PLAYING,     // both machines greeted each other
    LINK_AWAY,        // the other machine went quiet: its seat is kept while it comes back
    LINK_CLOSED       // guest: refused, unreachable or left; the reason is in problem
};

// The way the two games found each other, for the players to read.
enum link_route {
    ROUTE_DIRECT,     // straight to the address joined (a mapped port, or one network)
    ROUTE_PUNCH,      // over IPv4, once both games' punches opened their routers
    ROUTE_IPV6,       // over IPv6, once both games' punches opened their firewalls
    ROUTE_GUEST_MAPPING   // over IPv4, to the port that the guest's router mapped for it
};
// "over IPv6", "through the punch", "through player 2's router's mapping", or nothing for
// a direct route (the app knows whether the host's router's mapping made it).
std::string route_words(link_route route);

// How an ENet disconnection tells the other machine why it came.
// ENet's own end of a connection that was not heard from says 0, as lost.
enum leave_reason : uint32_t {
    LEFT_LOST = 0,      // ENet gave the other machine up, or a refusal's end
    LEFT_MALFORMED = 1, // the other machine sent a message that made no sense
    LEFT_FOREIGN = 2,   // the knock or the greeting was not this game's, or came too late
    LEFT_AWAY = 3,      // this end lost the other: it should come back on a new connection
    LEFT_GOODBYE = 4    // the player left the game
};

// The most messages the other machine may have waiting for this game's flow: far more
// than a turn's worth, far less than memory notices. One more ends the connection.
const std::size_t INBOX_LIMIT = 1024;
// How long a machine that went quiet is waited for, ms.
const uint32_t RETURN_LIMIT_MS = 60000;

// A guest asked for a reply code punches this long after its reply code is known, time for
// the players to read it out and type it; then it gives up, and says what to do.
const uint32_t GUEST_PUNCH_LIMIT_MS = 180000;

// How a guest proves it was invited: the secret of the code it joins by, or none (a
// guest on the host's own network joins by address).
struct Invitation {
    bool with_code = false;
    uint64_t secret = 0;
    // The code says the host's router opens nothing: the guest learns its own outside address
    // from these STUN servers, for the player to tell the host as a reply code, and knocks
    // only once the host's punch has come through both routers.
    bool reply_needed = false;
    std::vector<StunServer> stun_servers;
    uint32_t punch_limit_ms = GUEST_PUNCH_LIMIT_MS;
    // The host's global IPv6 address and port, from the code, when it has one: a guest with
    // IPv6 of its own punches there too, and knocks there first.
    Endpoint host_ipv6 = Endpoint();
    // With reply_needed: the guest asks its own router (UPnP) to map a port for the game;
    // its reply code then gives the mapping, and the host's packets come straight in.
    bool ask_router = false;
};

// A guest that heard the host's punch over IPv4 waits this long for one over IPv6 as well,
// when both have IPv6: the route without any address translation is the one kept.
const uint32_t IPV6_PREFERENCE_MS = 500;

// What a guest is told when its router gives every destination a port of its own, and when
// no STUN server told it its outside address, its router mapping no port either: the
// host's punch cannot find it either way. Its reply code still tells the host so.
extern const char *const GUEST_SYMMETRIC_TEXT;
extern const char *const GUEST_NO_ADDRESS_TEXT;
// What a guest is told when no punch of the host's came within its punch limit.
extern const char *const GUEST_UNHEARD_TEXT;

// What the link says when the system would not lower the TTL of a punch's first packets,
// and when it would not set the socket's TTL back after one.
extern const char *const TTL_NOT_LOWERED_TEXT;
extern const char *const TTL_LEFT_LOW_TEXT;

// The first few packets of a punch go only this far, so that they open this end's own router
// (and a provider's NAT around it) but never reach the other end's router before it has
// opened itself: that router would answer "port unreachable" and hold the port.
int punch_ttl(const StunReport &report);
// The punch's datagrams: a few bytes of the game's own, swallowed by the other end.
const std::size_t PUNCH_SIZE = 8;
extern const uint8_t PUNCH_BYTES[PUNCH_SIZE];
// The host punches this often, the first PUNCH_LOW_TTL_COUNT at punch_ttl, for this long.
const uint32_t HOST_PUNCH_INTERVAL_MS = 100;
const int PUNCH_LOW_TTL_COUNT = 3;
const uint32_t HOST_PUNCH_LIMIT_MS = 5000;
// The guest punches this often, at punch_ttl, until it hears the host or gives up.
const uint32_t GUEST_PUNCH_INTERVAL_MS = 200;

class NetLink {
public:
    // Hosts on a UDP port of every address of this machine (port 0: any free one, which
    // port then tells), with a new invite secret, and asks the STUN servers for the
    // socket's outside address; throws init_error when it cannot.
    static std::unique_ptr<NetLink> host(int port,
                                         const std::vector<StunServer> &stun_servers = {});
    // Looks the host up and knocks at it, all on the link's thread; a name not found
    // closes the link with the problem "Cannot find the host NAME". A version other than
    // this game's own is for tests of the greeting alone.
    static std::unique_ptr<NetLink> join(const std::string &name, int port,
                                         const Invitation &invitation = Invitation(),
                                         uint16_t version = NET_PROTOCOL_VERSION);
    // Sends what is still to be sent, says goodbye to the other machine, waiting a moment
    // for it to hear, and stops.
    ~NetLink();
    NetLink(const NetLink &) = delete;
    NetLink &operator=(const NetLink &) = delete;

    const bool is_host;
    const int port;
    // The host's secret for its invite code.
    const uint64_t invite_secret;

    link_state state() const;
    // The guest that holds player 2's seat, counted from 1 as guests take it (and the
    // same through its returns); 0 before the first.
    uint32_t session() const;
    // While the other machine is away: the whole seconds left before it is given up.
    int seconds_to_return() const;
    // The other machine's address while it plays ("11.0.0.1", "2001:db8::10").
    std::string peer_address() const;
    // How the two games found each other, once they play.
    link_route route() const;
    // This machine's global IPv6 address and the game's port there, for its code; empty
    // when it has none (or the system no IPv6).
    Endpoint own_ipv6() const;
    // The last thing that went wrong or happened to the connection ("Player 2 has left"),
    // empty when none; taken once.
    std::string take_news();
    // The reason a guest's link is closed.
    std::string problem() const;

    // Sent at once while the other machine plays, later when it comes back.
    void send(const Message &message);
    // The same, for the guest of this session only: a match's word never reaches the
    // guest that took the seat after it.
    void send(const Message &message, uint32_t session);
    // The next game message from the other machine, in the order sent; false when none waits.
    bool receive(Message &message);
    // The game's flow met a message out of its place: the connection is dropped with why.
    void fault(const std::string &why);
    // What the STUN servers said of this end's outside address: STUN_UNKNOWN when none
    // was asked.
    StunReport stun_report() const;
    // The host sends its punch to the guest's outside address, from the reply code, so that
    // the guest's knock finds both routers open, and to its address on its own network, which
    // reaches it where the two share one router.
    void punch(const ReplyAddress &guest);
    // Guest: what its reply code tells; all zero (no port, no local port, no IPv6) until it
    // is known. Its router's mapping, once made, goes before the address STUN saw, and the
    // code changes then.
    ReplyAddress reply_address() const;
    // Bytes handed to ENet for sending so far (payloads only).
    long bytes_sent() const { return bytes_sent_; }

private:
    NetLink(bool is_host, int port, std::unique_ptr<Gate> gate, _ENetHost *host,
            uint16_t version, uint64_t secret);
    static std::unique_ptr<NetLink> start(NetLink *link);
    void run();
    bool look_up();
    void service_event(const struct _ENetEvent &event);
    void on_connect(_ENetPeer *peer);
    void on_packet(_ENetPeer *peer, const uint8_t *data, std::size_t size);
    void on_greeting(_ENetPeer *peer, const uint8_t *data, std::size_t size);
    void admit(_ENetPeer *peer, const Knocks::Pending &knock, greeting_verdict verdict);
    void refuse(_ENetPeer *peer, const GreetingAnswer &answer);
    void on_guest_handshake(const Message &message);
    void hear_answer(const Message &answer);
    void on_disconnect(_ENetPeer *peer, uint32_t reason, const std::string &why = std::string());
    void end_session(const std::string &why);
    void go_away();
    void knock();
    void keep_knocking();
    void accept_message(const Message &message);
    void drop(const std::string &why);
    void send_now(_ENetPeer *peer, const Message &message);
    void send_logged(std::size_t from);
    void flush_outbox();
    void act_on_fault();
    void watch_silence();
    void expire_handshakes();
    void report_received();
    void set_news(const std::string &news);
    datagram_verdict hear(const Endpoint &from, const uint8_t *data, std::size_t size);
    void pump();
    void forget_aliases();
    int service(struct _ENetEvent &event, uint32_t wait_ms);
    Endpoint endpoint_of(const _ENetPeer *peer) const;
    void start_invite_key();
    void await_invite_key();
    bool admit_knock(const Endpoint &from, uint32_t connect_data);
    std::size_t slots_taken() const;
    void make_room();
    void say_goodbye();
    void ask_stun();
    void guest_punch();
    void host_punch();
    bool hear_punch(const Endpoint &from, const uint8_t *data, std::size_t size);
    bool punch_from_host(const Endpoint &from) const;
    void punch_to(const Endpoint &to, int ttl);
    bool knock_at_heard();
    bool by_both_ipv6() const;
    void learn_reply(const StunReport &report, const RouterReport *mapping);
    void mind_ttl(ttl_trouble trouble);

    const std::unique_ptr<Gate> gate_;   // the game's port; ENet behind it on loopback
    _ENetHost *const host_;
    const uint16_t version_;        // the version this end greets with
    _ENetPeer *peer_ = nullptr;    // the other machine: the host (or a knock at it), or the guest
    uint32_t quiet_ms_ = 0;         // how long peer_ went unheard while this machine listened, ms
    uint32_t last_listened_ = 0;    // ENet's clock at the last service, ms
    uint32_t away_since_ = 0;       // ENet's clock when the other machine was lost, ms
    std::atomic<bool> stop_{false};
    std::atomic<long> bytes_sent_{0};

    // The host's admission.
    HostKeys keys_;
    std::future<ProofKey> invite_making_;   // the invite's key while it is made, either end
    Knocks knocks_;
    Strangers strangers_;
    WrongTags wrong_tags_;
    std::vector<uint32_t> handshake_since_;   // per ENet peer: when its handshake began, or 0

    // The guest's way to the host.
    std::string host_name_;
    std::unique_ptr<NameLookup> lookup_;
    bool located_ = false;
    Endpoint host_at_;              // the host's address, once found, and its port: the
                                    // code's, or where its punch came from
    Invitation invitation_;
    ProofKey guest_invite_;         // the invite code's key, made before the first knock
    uint8_t greeting_ = HELLO_JOIN; // what the guest's knocks ask for
    Token ticket_ = {};             // given by the host at the guest's welcome
    uint32_t knocked_at_ = 0;       // ENet's clock at the guest's last knock, ms

    // The outside address, and the punch through both routers.
    std::unique_ptr<StunProbe> stun_;
    bool punching_ = false;         // guest: sending its punch, not knocking yet
    bool heard_host_ = false;       // guest: the host's punch came through
    Endpoint heard_from_;           // guest: where the first one came from
    uint32_t heard_at_ = 0;         // guest: ENet's clock then, ms
    Endpoint own_ipv6_;             // this machine's global IPv6 address, when it has one
    uint32_t local_ip_ = 0;         // guest: its address on its own network, once known
    uint32_t reply_since_ = 0;      // guest: ENet's clock when its reply code was known, ms
    std::unique_ptr<PortMapping> mapping_;   // guest: its own router, asked for a port
    bool reply_mapped_ = false;     // guest: its reply code gives its router's mapping
    bool told_dead_end_ = false;    // guest: it said that no punch can find it
    ReplyAddress punch_to_;         // host: the guest's outside address while punching
    uint32_t punch_started_ = 0;    // ENet's clock at the host's first punch, ms
    uint32_t punched_at_ = 0;       // ENet's clock at the last punch, ms
    int punches_ = 0;               // host: punches sent to punch_to_
    bool punch_mapped_ = false;     // host: punch_to_ is the guest's router's mapping
    ttl_trouble ttl_told_ = TTL_FINE;   // the worst trouble with the TTL said so far

    // What this end sent in the session, from the first the other has not said it has.
    std::deque<std::vector<uint8_t>> sent_log_;
    uint32_t log_start_ = 0;        // the number of sent_log_'s first message in the session
    uint32_t received_ = 0;         // the other's game messages that arrived in the session
    uint32_t reported_ = 0;         // received_ as last told to the other
    uint32_t reported_at_ = 0;      // ENet's clock then, ms

    mutable std::mutex lock_;      // guards what follows, shared by the two threads
    link_state state_;
    uint32_t session_ = 0;
    std::string peer_address_;
    link_route route_ = ROUTE_DIRECT;
    std::string news_;
    std::string problem_;
    std::deque<Message> inbox_;
    std::deque<Message> outbox_;
    std::string fault_;            // a fault the game's flow found, for the thread to act on
    StunReport stun_report_;       // the thread's STUN report, as last copied
    ReplyAddress punch_asked_;     // host: a punch the game asked for, ip 0 when none
    ReplyAddress reply_;           // guest: its reply code's addresses, ip 0 until known

    std::thread thread_;
};

// Brings ENet (and the proofs' library) up for a network game only, and ENet down again
// at its end.
struct NetLibrary {
    NetLibrary();   // throws init_error
    ~NetLibrary();
};
