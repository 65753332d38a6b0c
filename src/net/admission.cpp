// The admission of guests: a knock must greet in time, in this game's words and version,
// while player 2's seat is free.
#include "admission.h"

GreetingAnswer answer_greeting(const uint8_t *data, std::size_t size, bool seat_taken)
{
    Message hello;
    if (!decode_message(data, size, hello) || hello.type != MSG_HELLO)
        return {GREETING_FOREIGN, REFUSED_VERSION, ""};
    if (seat_taken)
        return {GREETING_REFUSED, REFUSED_BUSY, ""};
    const std::string refusal = version_refusal(hello.version, NET_PROTOCOL_VERSION);
    if (!refusal.empty())
        return {GREETING_REFUSED, REFUSED_VERSION, "Refused: " + refusal};
    return {GREETING_WELCOME, REFUSED_VERSION, ""};
}

std::string welcome_problem(const Message &answer, uint16_t own_version)
{
    const std::string refusal = version_refusal(own_version, answer.version);
    if (answer.type == MSG_WELCOME && refusal.empty())
        return "";
    if (answer.type == MSG_REFUSED && answer.reason == REFUSED_BUSY)
        return "The host already has a player 2";
    return "Refused: " + refusal;
}

void Knocks::add(_ENetPeer *peer, uint32_t now)
{
    pending_.push_back({peer, now});
}

bool Knocks::forget(_ENetPeer *peer)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->peer == peer) {
            pending_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<_ENetPeer *> Knocks::expired(uint32_t now)
{
    std::vector<_ENetPeer *> gone;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (now - it->since < GREETING_LIMIT_MS) {
            ++it;
            continue;
        }
        gone.push_back(it->peer);
        it = pending_.erase(it);
    }
    return gone;
}
