// One end of a network game's connection. ENet is serviced on a thread of its own, so the
// other machine's messages, and its leaving, are seen whatever screen the game is drawing;
// the game's flow only sends and takes whole, checked messages.
#pragma once

#include "admission.h"
#include "net_protocol.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

enum link_state {
    LINK_WAITING,     // host: nobody has joined yet (or the last guest left)
    LINK_CONNECTING,  // guest: knocking at the host, or greeting it
    LINK_PLAYING,     // both machines greeted each other
    LINK_CLOSED       // guest: refused, unreachable or left; the reason is in problem
};

// How an ENet disconnection tells the other machine why it came.
enum leave_reason : uint32_t {
    LEFT_EXIT = 0,      // the player left the game
    LEFT_MALFORMED = 1, // the other machine sent a message that made no sense
    LEFT_FOREIGN = 2    // the knock or the greeting was not this game's, or came too late
};

// The most messages the other machine may have waiting for this game's flow: far more
// than a turn's worth, far less than memory notices. One more ends the connection.
const std::size_t INBOX_LIMIT = 1024;

class NetLink {
public:
    // Hosts on a UDP port of every address of this machine (port 0: any free one, which
    // port then tells); throws init_error when it cannot.
    static std::unique_ptr<NetLink> host(int port);
    // Starts knocking at a host; throws init_error when the address does not resolve.
    // A version other than this game's own is for tests of the greeting alone.
    static std::unique_ptr<NetLink> join(const std::string &address, int port,
                                         uint16_t version = NET_PROTOCOL_VERSION);
    // Says goodbye to the other machine, waiting a moment for it to hear, and stops.
    ~NetLink();
    NetLink(const NetLink &) = delete;
    NetLink &operator=(const NetLink &) = delete;

    const bool is_host;
    const int port;

    link_state state() const;
    // The other machine's IPv4 address while it plays.
    std::string peer_address() const;
    // The last thing that went wrong or happened to the connection ("Player 2 has left"),
    // empty when none; taken once.
    std::string take_news();
    // The reason a guest's link is closed.
    std::string problem() const;

    void send(const Message &message);
    // The next game message from the other machine, in the order sent; false when none waits.
    bool receive(Message &message);
    // The game's flow met a message out of its place: the connection is dropped with why.
    void fault(const std::string &why);
    // Bytes handed to ENet for sending so far (payloads only).
    long bytes_sent() const { return bytes_sent_; }

private:
    NetLink(bool is_host, int port, _ENetHost *host, uint16_t version);
    static std::unique_ptr<NetLink> start(NetLink *link);
    void run();
    void service_event(const struct _ENetEvent &event);
    void on_connect(_ENetPeer *peer, uint32_t data);
    void on_packet(_ENetPeer *peer, const uint8_t *data, std::size_t size);
    void on_greeting(_ENetPeer *peer, const uint8_t *data, std::size_t size);
    void expire_knocks();
    void refuse(_ENetPeer *peer, refusal_reason reason);
    void hear_answer(const Message &answer);
    void on_disconnect(_ENetPeer *peer, uint32_t reason, const std::string &why = std::string());
    void accept_message(const Message &message);
    void drop(const std::string &why);
    void send_now(_ENetPeer *peer, const Message &message);
    void flush_outbox();
    void act_on_fault();
    void watch_silence();
    static int hear_datagram(_ENetHost *host, struct _ENetEvent *event);
    void say_goodbye();

    _ENetHost *const host_;
    const uint16_t version_;        // the version this end greets with
    _ENetPeer *peer_ = nullptr;    // the other machine: the host, or the guest that greeted
    Knocks knocks_;                 // host: knocks not greeted yet
    uint32_t watched_since_ = 0;    // ENet's clock when the watch on peer_ began, ms
    uint32_t heard_at_ = 0;         // ENet's clock at peer_'s last datagram of any kind, ms
    uint32_t last_listened_ = 0;    // ENet's clock at the last service, ms
    uint32_t listening_since_ = 0;  // ENet's clock when the services came close again, ms
    std::atomic<bool> stop_{false};
    std::atomic<long> bytes_sent_{0};

    mutable std::mutex lock_;      // guards what follows, shared by the two threads
    link_state state_;
    std::string peer_address_;
    std::string news_;
    std::string problem_;
    std::deque<Message> inbox_;
    std::deque<Message> outbox_;
    std::string fault_;            // a fault the game's flow found, for the thread to act on

    std::thread thread_;
};

// Brings ENet up for a network game only, and down again at its end.
struct NetLibrary {
    NetLibrary();   // throws init_error
    ~NetLibrary();
};
