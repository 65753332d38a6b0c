// What the link's tests share: a bounded wait, a host with a guest that joins it over
// either family, and another machine as bare ENet that says only what a test makes it say.
#pragma once

#include <gtest/gtest.h>

#include "admission.h"
#include "gate.h"
#include "link.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// How long a busy machine may hold the link's thread (or a test's) up, all told, within
// one of the link's limits, ms: single pauses of nearly three seconds were measured here
// with other games running. A test allows this much more than the link's own limits.
const int BUSY_MACHINE_MS = 5000;
// The silence watch starts again after each pause of the machine's own longer than a
// quarter second, so a quiet machine is said to be away within five seconds on a machine
// at rest; on a busy one ENet's own timeout of the line says so at the latest.
const std::chrono::seconds AWAY_WITHIN(65);

// Waits up to this long (five seconds and a busy machine's pauses unless told) for a
// condition another thread brings about.
bool within_seconds(const std::function<bool()> &condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(5000 + BUSY_MACHINE_MS));

Message of_type(message_type type);
// A message both machines may send, told apart by its number.
Message numbered(uint16_t number);

// A host on a free port of every address, so that test runs side by side never meet.
class LinkTest : public ::testing::Test {
protected:
    NetLibrary library;
    std::unique_ptr<NetLink> host = NetLink::host(0);
    std::unique_ptr<NetLink> guest;
    // Where the guest, and the strangers, reach the host: 127.0.0.1, or ::1.
    std::string loopback = "127.0.0.1";

    // A real guest joins from the loopback address (or the one given), and both play.
    void join(const Invitation &invitation = Invitation()) { join_at(loopback, invitation); }
    void join_at(const std::string &at, const Invitation &invitation = Invitation());
    // The guest's next message as the host takes it.
    bool host_receives(Message &message);
    // The host's next news, waited for.
    std::string host_news();
};

// The loopback addresses of both families that the rows run over.
const char *const LOOPBACKS[] = {"127.0.0.1", "::1"};
bool has_ipv6_loopback();

// A row that runs once over each family: the test's parameter is the loopback address.
class FamilyTest : public LinkTest, public ::testing::WithParamInterface<const char *> {
protected:
    FamilyTest() { loopback = GetParam(); }
    void SetUp() override;
    bool over_ipv6() const { return loopback.find(':') != std::string::npos; }
};
// "Ipv4" or "Ipv6", for the rows' names.
std::string family_name(const ::testing::TestParamInfo<const char *> &info);

// Another machine as bare ENet, knocking with the connect data given, and serviced only
// when the test services it: a silent one is one the test leaves alone. from is the local
// address its socket takes (any when empty). ENet speaks IPv4 only: to reach ::1 the peer
// sits behind a gate of its own, as a guest's link does, and comes from ::1 whatever from says.
class RawPeer {
public:
    RawPeer(const std::string &to, int port, uint32_t knock, const std::string &from = "");
    ~RawPeer();
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    // Services the connection for up to ms, until the event of this type (NONE: for the
    // whole time).
    bool wait_for(ENetEventType type, int ms);
    // Services the connection once, without waiting: the event it brought, or NONE.
    ENetEventType poll();
    void send(const std::vector<uint8_t> &bytes);

    std::vector<uint8_t> last_;   // the last packet received
    uint32_t left_ = 0;           // the reason the host gave with its disconnection

private:
    ENetHost *client_ = nullptr;
    ENetPeer *peer_ = nullptr;
    std::unique_ptr<Gate> gate_;   // over IPv6 only

    // Over IPv6: what came to the gate's port reaches ENet, and what ENet sent leaves it.
    void pump();
};

std::vector<uint8_t> hello_bytes(uint16_t version, uint8_t kind = HELLO_JOIN);

// A bare guest's knock and whole greeting (HELLO, the host's challenge, the proof with the
// key given or none), until the host welcomes it.
void greet(RawPeer &guest, const ProofKey *key = nullptr);
