// A stand-in for another machine, for the tests: knocks at a game hosting on ADDRESS:PORT
// (127.0.0.1 when only the port is given) with this game's knock, says HELLO as network
// version VERSION (the game's own by default), answers the host's challenge with a proof
// that holds no invite code, as a guest on the host's own network does, and once welcomed
// sends PACKET (hex bytes) if given. Prints one line for what the host said or did:
// "welcome", "refused version N" (N the host's version), "refused busy", "refused not
// invited", "refused gone", "disconnected REASON", or "no answer" when the knock was never
// answered; then "disconnected REASON" too if the packet was answered by the host dropping
// the connection. A welcomed probe that is not dropped stays ten quiet seconds, then says
// goodbye as a player leaving does. With --from it knocks from that address of its machine.
//     net_probe [--from ADDRESS] [ADDRESS:]PORT [VERSION [PACKET]]
#include "admission.h"
#include "link.h"
#include "net_protocol.h"

#include <enet/enet.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// How long a knock that the host never answers is given, ms: well past the host's own
// greeting limit, short enough for a test that expects no answer.
const enet_uint32 KNOCK_TIMEOUT_MS = 5000;
// The quiet that ends the probe once it is in, ms.
const enet_uint32 QUIET_MS = 10000;

std::vector<uint8_t> from_hex(const std::string &hex)
{
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void send_bytes(ENetPeer *peer, const std::vector<uint8_t> &bytes)
{
    enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
}

const char *refusal_words(uint8_t reason)
{
    switch (reason) {
    case REFUSED_BUSY:
        return "busy";
    case REFUSED_NOT_INVITED:
        return "not invited";
    case REFUSED_GONE:
        return "gone";
    default:
        return "version";
    }
}

// Answers the host's challenge, or prints what the host says.
void hear(ENetPeer *peer, const ENetPacket *packet, const std::vector<uint8_t> &after_welcome)
{
    Message message;
    if (!decode_message(packet->data, packet->dataLength, message)) {
        std::puts("unreadable");
        return;
    }
    switch (message.type) {
    case MSG_CHALLENGE:
        send_bytes(peer, encode_message(proof_of(message.token, HELLO_JOIN, nullptr)));
        return;
    case MSG_WELCOME:
        std::puts("welcome");
        if (!after_welcome.empty())
            send_bytes(peer, after_welcome);
        return;
    case MSG_REFUSED:
        if (message.reason == REFUSED_VERSION)
            std::printf("refused version %d\n", message.version);
        else
            std::printf("refused %s\n", refusal_words(message.reason));
        return;
    default:
        std::printf("message %d\n", message.type);
        break;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    std::string from;
    if (argc > 2 && std::string(argv[1]) == "--from") {
        from = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 2 || enet_initialize() != 0)
        return 2;
    const std::string target = argv[1];
    const std::string::size_type colon = target.rfind(':');
    const std::string host = colon == std::string::npos ? "127.0.0.1" : target.substr(0, colon);
    const int port = std::atoi(target.c_str() + (colon == std::string::npos ? 0 : colon + 1));
    Message hello;
    if (argc > 2)
        hello.version = static_cast<uint16_t>(std::atoi(argv[2]));
    const std::vector<uint8_t> packet = argc > 3 ? from_hex(argv[3]) : std::vector<uint8_t>();

    ENetAddress own;
    own.host = ENET_HOST_ANY;
    own.port = ENET_PORT_ANY;
    if (!from.empty() && enet_address_set_host_ip(&own, from.c_str()) != 0)
        return 2;
    ENetHost *const client = enet_host_create(&own, 1, 1, 0, 0);
    if (!client)
        return 2;
    ENetAddress address;
    if (enet_address_set_host(&address, host.c_str()) != 0 || port <= 0 || port > 65535)
        return 2;
    address.port = static_cast<enet_uint16>(port);
    ENetPeer *const peer = enet_host_connect(client, &address, 1, connect_data(hello.version));
    if (!peer)
        return 2;
    enet_peer_timeout(peer, 0, KNOCK_TIMEOUT_MS, KNOCK_TIMEOUT_MS);

    bool ever_connected = false, connected = false;
    ENetEvent event;
    while (enet_host_service(client, &event, QUIET_MS) > 0) {
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            ever_connected = connected = true;
            send_bytes(peer, encode_message(hello));
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            hear(peer, event.packet, packet);
            enet_packet_destroy(event.packet);
            std::fflush(stdout);
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            // A knock given up before it connected was never answered.
            if (ever_connected)
                std::printf("disconnected %u\n", event.data);
            connected = false;
            break;
        }
    }
    if (!ever_connected)
        std::puts("no answer");
    if (connected) {
        enet_peer_disconnect(peer, LEFT_GOODBYE);
        while (enet_host_service(client, &event, 1000) > 0 && event.type != ENET_EVENT_TYPE_DISCONNECT) {
        }
    }
    enet_host_destroy(client);
    enet_deinitialize();
    return 0;
}
