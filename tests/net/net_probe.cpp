// A stand-in for another machine, for the tests: connects to a game hosting on
// 127.0.0.1:PORT, greets it as network version VERSION (the game's own by default), and
// once welcomed sends PACKET (hex bytes) if given. Prints one line for what the host said
// or did: "welcome", "refused version N", "refused busy", "disconnected REASON", or
// "no answer" after ten seconds; then "disconnected REASON" too if the packet was answered
// by the host dropping the connection. A welcomed probe that is not dropped stays ten
// quiet seconds, then leaves as a player does.
//     net_probe PORT [VERSION [PACKET]]
#include "net_protocol.h"

#include <enet/enet.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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

// Prints what a packet from the host says; false when it ends the conversation.
bool report(const ENetPacket *packet)
{
    Message message;
    if (!decode_message(packet->data, packet->dataLength, message)) {
        std::puts("unreadable");
        return false;
    }
    if (message.type == MSG_WELCOME) {
        std::puts("welcome");
        return true;
    }
    if (message.type == MSG_REFUSED && message.reason == REFUSED_BUSY)
        std::puts("refused busy");
    else if (message.type == MSG_REFUSED)
        std::printf("refused version %d\n", message.version);
    else
        std::printf("message %d\n", message.type);
    return message.type != MSG_REFUSED;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2 || enet_initialize() != 0)
        return 2;
    Message hello;
    if (argc > 2)
        hello.version = static_cast<uint16_t>(std::atoi(argv[2]));
    const std::vector<uint8_t> packet = argc > 3 ? from_hex(argv[3]) : std::vector<uint8_t>();

    ENetHost *const client = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!client)
        return 2;
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(std::atoi(argv[1]));
    ENetPeer *const peer = enet_host_connect(client, &address, 1, connect_data(hello.version));
    if (!peer)
        return 2;

    bool answered = false, connected = false;
    ENetEvent event;
    while (enet_host_service(client, &event, 10000) > 0) {
        answered = true;
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            connected = true;
            send_bytes(peer, encode_message(hello));
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            const bool welcomed = report(event.packet);
            enet_packet_destroy(event.packet);
            if (welcomed && !packet.empty())
                send_bytes(peer, packet);
            std::fflush(stdout);
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            std::printf("disconnected %u\n", event.data);
            connected = false;
            break;
        }
    }
    if (!answered)
        std::puts("no answer");
    if (connected) {
        enet_peer_disconnect(peer, 0);
        while (enet_host_service(client, &event, 1000) > 0 && event.type != ENET_EVENT_TYPE_DISCONNECT) {
        }
    }
    enet_host_destroy(client);
    enet_deinitialize();
    return 0;
}
