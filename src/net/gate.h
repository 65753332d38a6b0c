// The game's one UDP port, for IPv4 and IPv6 alike, with ENet behind it.
//
// ENet speaks IPv4 only. So the link owns the port's socket (one dual-stack socket, or an
// IPv4 one where the system has no IPv6), reads every datagram there with its real sender,
// and hands on to ENet, which listens on loopback, only what the link lets through. Each
// remote endpoint that ENet talks to gets a loopback socket of its own: ENet knows the
// endpoint by that socket's address (its alias), and what ENet sends to the alias leaves the
// game's port for the endpoint. Each remote address gets an alias address of its own
// (127.0.x.y), so that ENet's own count of peers per address still counts real senders.
#pragma once

#include "address.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// A loopback address and port as ENet knows them: host order.
struct LoopbackAddress {
    uint32_t ip = 0;
    uint16_t port = 0;
};

bool operator==(const LoopbackAddress &a, const LoopbackAddress &b);

// The translator's table, as plain data: which endpoint goes by which alias, made when an
// endpoint is let in, forgotten when its peer goes or it lies unused; never more than a
// cap. Sockets are the gate's; the table only numbers them.
class AliasTable {
public:
    explicit AliasTable(std::size_t most);
    // The alias slot of an endpoint, or -1.
    int find(const Endpoint &remote) const;
    // The slot of the endpoint whose alias this is, or -1.
    int find(const LoopbackAddress &alias) const;
    // A new slot for an endpoint (its alias address picked from its IP's), -1 when full.
    int add(const Endpoint &remote, uint32_t now);
    void set_port(int slot, uint16_t port);
    void touch(int slot, uint32_t now);
    void remove(int slot);
    const Endpoint &endpoint(int slot) const;
    LoopbackAddress alias(int slot) const;
    uint32_t last_used(int slot) const;
    std::vector<int> slots() const;
    std::size_t size() const;

private:
    struct Entry {
        bool used = false;
        Endpoint remote;
        LoopbackAddress alias;
        uint32_t last_used = 0;
    };
    std::vector<Entry> entries_;
    std::map<IpAddress, uint32_t> alias_ips_;   // each remote IP's alias address, while used

    uint32_t free_alias_ip() const;
};

// The most datagrams one pump reads from the port, and from each alias: a flood waits for
// the next pump, and the link's thread goes on with ENet meanwhile.
const int GATE_PUMP_MOST = 256;
// The largest datagram the gate carries, bytes: ENet's own are at most its MTU (1400), and
// a STUN answer or a punch is far smaller. A longer one is dropped.
const std::size_t GATE_DATAGRAM_MOST = 2048;

enum datagram_verdict {
    DATAGRAM_SWALLOWED,   // the link took it (STUN, a punch) or dropped it
    DATAGRAM_TO_ENET,     // handed on to ENet, when its endpoint has an alias already
    DATAGRAM_ADMITTED     // handed on to ENet, an alias made for its endpoint if need be
};

class Gate {
public:
    // Binds the port (0: any free one) on every address of this machine, both families
    // where the system has IPv6; throws init_error (with the port in its words) when it cannot.
    // most: the endpoints ENet may talk to at once.
    Gate(int port, std::size_t most);
    ~Gate();
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    // The port's socket: STUN requests and punches leave from it.
    int socket() const { return socket_; }
    int port() const { return port_; }
    bool dual_stack() const { return dual_stack_; }
    // Where ENet listens, once its host is made on loopback.
    void behind(const LoopbackAddress &enet);

    // The alias ENet knows an endpoint by, made now if need be (the guest's knock at its
    // host); false when the table is full.
    bool alias_for(const Endpoint &remote, LoopbackAddress &alias, uint32_t now);
    // The endpoint behind an alias; false for an address no alias has.
    bool endpoint_of(const LoopbackAddress &alias, Endpoint &remote) const;

    // Waits up to ms for a datagram on the port, on an alias, or on ENet's own socket.
    void wait(int enet_socket, int ms);
    // Every datagram waiting on the port is shown to hear with its real sender; those it
    // hands on go to ENet from their endpoint's alias. Every datagram ENet sent to an alias
    // leaves the port for its endpoint.
    using Hear = std::function<datagram_verdict(const Endpoint &from, const uint8_t *data,
                                                std::size_t size)>;
    void pump(const Hear &hear, uint32_t now);
    // Aliases that ENet no longer uses (in_use false) and that carried nothing for
    // idle_ms are closed.
    void forget_unused(const std::function<bool(const LoopbackAddress &)> &in_use,
                       uint32_t now, uint32_t idle_ms);

private:
    int open_alias(const Endpoint &remote, uint32_t now);
    void close_alias(int slot);
    void hear_port(const Hear &hear, uint32_t now);
    void drain_alias(int slot, uint32_t now);

    int socket_ = -1;
    int port_ = 0;
    bool dual_stack_ = false;
    AliasTable table_;
    std::vector<int> alias_sockets_;   // each slot's socket, -1 while the slot is free
    LoopbackAddress enet_;             // port 0 until behind() is told
};
