// The admission of guests: a knock must greet in time, in this game's words and version,
// prove the invite (or its place on the host's own network), while player 2's seat is
// free; or prove the ticket of the seat it held.
#include "admission.h"

#include "invite.h"

#include <algorithm>

HostKeys::HostKeys(const ProofKey &invite_key)
{
    hold_invite(invite_key);
}

void HostKeys::hold_invite(const ProofKey &invite_key)
{
    invite = invite_key;
    invite_tag = knock_tag(invite);
}

void HostKeys::keep_seat(const Token &new_ticket)
{
    seat_kept = true;
    ticket = ticket_key(new_ticket);
    ticket_tag = knock_tag(ticket);
}

void HostKeys::free_seat()
{
    seat_kept = false;
}

knock_verdict knock_admitted(uint32_t data, const IpAddress &source, const HostKeys &keys)
{
    if (data == keys.invite_tag || (keys.seat_kept && data == keys.ticket_tag))
        return KNOCK_TAGGED;
    if (knock_is_ours(data) && unreachable_from_internet(source))
        return KNOCK_PLAIN;
    return KNOCK_DROPPED;
}

room_verdict room_for(knock_verdict knock, std::size_t taken, std::size_t slots)
{
    if (knock == KNOCK_DROPPED)
        return ROOM_NONE;
    if (knock == KNOCK_PLAIN)
        return taken + ROOM_FOR_TAGS < slots ? ROOM_FREE : ROOM_NONE;
    return taken < slots ? ROOM_FREE : ROOM_TO_MAKE;
}

GreetingAnswer answer_hello(const uint8_t *data, std::size_t size, const HostKeys &keys,
                            Message &hello)
{
    if (!decode_message(data, size, hello) || hello.type != MSG_HELLO)
        return {GREETING_FOREIGN, REFUSED_VERSION, ""};
    // A second guest is turned away without troubling the game in hand, whatever its version.
    if (hello.kind == HELLO_JOIN && keys.seat_kept)
        return {GREETING_REFUSED, REFUSED_BUSY, ""};
    const std::string refusal = version_refusal(hello.version, NET_PROTOCOL_VERSION);
    if (!refusal.empty())
        return {GREETING_REFUSED, REFUSED_VERSION, "Refused: " + refusal};
    if (hello.kind == HELLO_RETURN && !keys.seat_kept)
        return {GREETING_REFUSED, REFUSED_GONE, ""};
    return {GREETING_CHALLENGE, REFUSED_VERSION, ""};
}

GreetingAnswer answer_proof(const uint8_t *data, std::size_t size, const Message &hello,
                            const Token &challenge, const HostKeys &keys,
                            const IpAddress &source)
{
    Message proof;
    if (!decode_message(data, size, proof) || proof.type != MSG_PROOF)
        return {GREETING_FOREIGN, REFUSED_VERSION, ""};
    const std::string from = " from " + ip_text(source);
    if (hello.kind == HELLO_RETURN) {
        // The seat was given up while the guest proved: it is told so, as at its HELLO.
        if (!keys.seat_kept)
            return {GREETING_REFUSED, REFUSED_GONE, ""};
        if (proof.with_code &&
            proof_holds(keys.ticket, challenge, hello.kind, proof.mac))
            return {GREETING_RETURN, REFUSED_VERSION, ""};
        return {GREETING_REFUSED, REFUSED_NOT_INVITED,
                "Refused a player" + from + " who claimed player 2's seat"};
    }
    if (keys.seat_kept)
        return {GREETING_REFUSED, REFUSED_BUSY, ""};
    if (proof.with_code) {
        if (proof_holds(keys.invite, challenge, hello.kind, proof.mac))
            return {GREETING_WELCOME, REFUSED_VERSION, ""};
        return {GREETING_REFUSED, REFUSED_NOT_INVITED, "Refused a wrong invite code" + from};
    }
    // A proof that does not cover this knock's challenge came from a sender that never
    // heard it: one that forged its address, and is told nothing.
    if (!proof_holds(open_key(), challenge, hello.kind, proof.mac))
        return {GREETING_FOREIGN, REFUSED_VERSION, ""};
    if (unreachable_from_internet(source))
        return {GREETING_WELCOME, REFUSED_VERSION, ""};
    return {GREETING_REFUSED, REFUSED_NOT_INVITED, "Refused a player without the invite code" + from};
}

Message proof_of(const Token &challenge, uint8_t kind, const ProofKey *key)
{
    Message proof;
    proof.type = MSG_PROOF;
    proof.with_code = key ? 1 : 0;
    proof.mac = prove(key ? *key : open_key(), challenge, kind);
    return proof;
}

std::string welcome_problem(const Message &answer, uint16_t own_version)
{
    const std::string refusal = version_refusal(own_version, answer.version);
    if (answer.type == MSG_WELCOME && refusal.empty())
        return "";
    if (answer.type == MSG_REFUSED) {
        switch (answer.reason) {
        case REFUSED_BUSY:
            return "The host already has a player 2";
        case REFUSED_NOT_INVITED:
            return "The host lets in only a player with its invite code: check the code with the host";
        case REFUSED_GONE:
            return "Player 1 no longer keeps player 2's seat";
        default:
            break;
        }
    }
    return "Refused: " + refusal;
}

void Knocks::add(_ENetPeer *peer, uint32_t now)
{
    Pending pending;
    pending.peer = peer;
    pending.since = now;
    pending_.push_back(pending);
}

Knocks::Pending *Knocks::find(_ENetPeer *peer)
{
    for (Pending &pending : pending_)
        if (pending.peer == peer)
            return &pending;
    return nullptr;
}

void Knocks::refuse(_ENetPeer *peer)
{
    Pending *const pending = find(peer);
    if (pending)
        pending->refused = true;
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

bool Strangers::to_name(const IpAddress &address, uint32_t now)
{
    const IpAddress ip = subscriber_of(address);
    if (std::find(named_.begin(), named_.end(), ip) != named_.end())
        return false;
    if (!named_.empty() && now - named_at_ < STRANGER_NEWS_MS)
        return false;
    if (named_.size() == STRANGERS_REMEMBERED)
        named_.pop_front();
    named_.push_back(ip);
    named_at_ = now;
    return true;
}

// The source's count, begun afresh once its minute (or its ignoring) is over; null when it
// is not counted.
WrongTags::Source *WrongTags::find(const IpAddress &address, uint32_t now)
{
    const IpAddress ip = subscriber_of(address);
    for (Source &source : sources_) {
        if (source.ip != ip)
            continue;
        if (now - source.since >= WRONG_TAGS_MS)
            source = {ip, now, 0, false};
        return &source;
    }
    return nullptr;
}

bool WrongTags::ignored(const IpAddress &ip, uint32_t now)
{
    const Source *const source = find(ip, now);
    return source && source->ignored;
}

void WrongTags::count(const IpAddress &ip, uint32_t now)
{
    Source *source = find(ip, now);
    if (!source) {
        source = &room();
        *source = {subscriber_of(ip), now, 0, false};
    }
    if (source->ignored)
        return;
    if (++source->count > WRONG_TAGS_LIMIT) {
        source->ignored = true;
        source->since = now;
    }
}

// A new source's place: a free one, else the one with the fewest wrong tags that is not
// ignored, so that a flood of forged sources pushes out none that is close to its limit
// before those that are not.
WrongTags::Source &WrongTags::room()
{
    if (sources_.size() < WRONG_TAG_SOURCES) {
        sources_.push_back({});
        return sources_.back();
    }
    Source *fewest = &sources_.front();
    for (Source &source : sources_) {
        const bool fewer = source.ignored == fewest->ignored ? source.count < fewest->count
                                                              : fewest->ignored;
        if (fewer)
            fewest = &source;
    }
    return *fewest;
}
