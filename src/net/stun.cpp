// The STUN servers asked through ENet's socket: libnice's STUN code makes the Binding
// requests and reads the answers, this file sends them and times them. Each server is asked
// once its name is found, again while it does not answer; the first one found is also asked
// at TTL 1, 2 and 3, each its own request, to learn how many routers lie between this
// machine and the internet.
#include "stun.h"

#include <enet/enet.h>
#include <stun/usages/bind.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

// The attributes a Binding answer may carry that the game must understand to read it.
const uint16_t KNOWN_ATTRIBUTES[] = {STUN_ATTRIBUTE_MAPPED_ADDRESS,
                                     STUN_ATTRIBUTE_XOR_MAPPED_ADDRESS,
                                     STUN_ATTRIBUTE_ERROR_CODE,
                                     STUN_ATTRIBUTE_UNKNOWN_ATTRIBUTES,
                                     0};

// One request, sent again with the same transaction until it is answered.
struct Request {
    std::vector<uint8_t> bytes;
    StunTransactionId id = {};
    int ttl = 0;               // 0: the system's own
    uint32_t sent_at = 0;      // ENet's clock at the last sending, ms
    bool sent = false;
    bool answered = false;
};

} // namespace

struct StunProbe::Asked {
    StunServer server;
    std::unique_ptr<NameLookup> lookup;
    bool located = false;
    bool missing = false;      // the name was not found
    uint32_t ip = 0;           // host order, once located
    std::vector<Request> requests;
    bool answered = false;
    uint32_t seen_ip = 0;      // what this server saw, once answered
    uint16_t seen_port = 0;
};

bool send_datagram(int socket, uint32_t ip, uint16_t port, const uint8_t *data, std::size_t size,
                   int ttl)
{
    int was = 0;
    socklen_t length = sizeof was;
    const bool lowered = ttl > 0 && getsockopt(socket, IPPROTO_IP, IP_TTL, &was, &length) == 0 &&
                         setsockopt(socket, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0;
    ENetAddress to;
    to.host = htonl(ip);
    to.port = port;
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t *>(data);
    buffer.dataLength = size;
    const bool sent = enet_socket_send(socket, &to, &buffer, 1) > 0;
    if (lowered)
        setsockopt(socket, IPPROTO_IP, IP_TTL, &was, sizeof was);
    return sent;
}

StunProbe::StunProbe(const std::vector<StunServer> &servers, uint32_t now) : started_(now)
{
    // A public server asks no credentials, and need not sign its answer.
    stun_agent_init(&agent_, KNOWN_ATTRIBUTES, STUN_COMPATIBILITY_RFC5389,
                    STUN_AGENT_USAGE_IGNORE_CREDENTIALS);
    for (const StunServer &server : servers) {
        auto asked = std::make_unique<Asked>();
        asked->server = server;
        asked->lookup = std::make_unique<NameLookup>(server.name);
        asked_.push_back(std::move(asked));
    }
    settle(now);
}

StunProbe::~StunProbe() = default;

void StunProbe::step(int socket, uint32_t now)
{
    if (report_.state != STUN_ASKING)
        return;
    bool probing = false;
    for (const auto &asked : asked_)
        probing = probing || asked->requests.size() > 1;
    for (const auto &asked : asked_) {
        if (!asked->located && !asked->missing && asked->lookup->done()) {
            asked->located = asked->lookup->found(asked->ip);
            asked->missing = !asked->located;
            if (asked->located) {
                const int ttls = probing ? 0 : STUN_PROBE_TTLS;
                probing = true;
                for (int ttl = 0; ttl <= ttls; ++ttl) {
                    Request request;
                    uint8_t buffer[STUN_MAX_MESSAGE_SIZE_IPV4];
                    StunMessage message;
                    const std::size_t size =
                        stun_usage_bind_create(&agent_, &message, buffer, sizeof buffer);
                    request.bytes.assign(buffer, buffer + size);
                    stun_message_id(&message, request.id);
                    request.ttl = ttl;
                    asked->requests.push_back(request);
                }
            }
        }
        if (!asked->located || asked->answered)
            continue;
        for (Request &request : asked->requests) {
            if (request.answered || (request.sent && now - request.sent_at < STUN_RESEND_MS))
                continue;
            send_datagram(socket, asked->ip, static_cast<uint16_t>(asked->server.port),
                          request.bytes.data(), request.bytes.size(), request.ttl);
            request.sent = true;
            request.sent_at = now;
        }
    }
    settle(now);
}

bool StunProbe::hear(uint32_t from_ip, uint16_t from_port, const uint8_t *data, std::size_t size)
{
    Asked *asked = nullptr;
    for (const auto &candidate : asked_)
        if (candidate->located && candidate->ip == from_ip &&
            candidate->server.port == from_port)
            asked = candidate.get();
    if (!asked)
        return false;
    StunMessage message;
    const StunValidationStatus valid =
        stun_agent_validate(&agent_, &message, data, size, nullptr, nullptr);
    if (valid == STUN_VALIDATION_NOT_STUN || valid == STUN_VALIDATION_INCOMPLETE_STUN)
        return false;
    if (valid != STUN_VALIDATION_SUCCESS)
        return true;
    StunTransactionId id;
    stun_message_id(&message, id);
    const auto request = std::find_if(asked->requests.begin(), asked->requests.end(),
                                      [&](const Request &r) { return std::memcmp(r.id, id, sizeof id) == 0; });
    if (request == asked->requests.end() || request->answered)
        return true;
    sockaddr_storage seen = {}, alternate = {};
    socklen_t seen_length = sizeof seen, alternate_length = sizeof alternate;
    // An error, or a server that sends the game elsewhere, answers nothing the game can use:
    // the request is not sent again.
    request->answered = true;
    if (stun_usage_bind_process(&message, reinterpret_cast<sockaddr *>(&seen), &seen_length,
                                reinterpret_cast<sockaddr *>(&alternate), &alternate_length) !=
            STUN_USAGE_BIND_RETURN_SUCCESS ||
        seen.ss_family != AF_INET)
        return true;
    if (request->ttl > 0 && (report_.reach_ttl == 0 || request->ttl < report_.reach_ttl))
        report_.reach_ttl = request->ttl;
    if (!asked->answered) {
        const auto *address = reinterpret_cast<const sockaddr_in *>(&seen);
        asked->answered = true;
        asked->seen_ip = ntohl(address->sin_addr.s_addr);
        asked->seen_port = ntohs(address->sin_port);
    }
    return true;
}

// Two answers decide; one decides when no other server can answer any more, or when the
// time is up; none by then is an unknown address.
void StunProbe::settle(uint32_t now)
{
    if (report_.state != STUN_ASKING)
        return;
    std::vector<const Asked *> answered;
    bool pending = false;
    for (const auto &asked : asked_) {
        if (asked->answered)
            answered.push_back(asked.get());
        else if (!asked->missing)
            pending = true;
    }
    const bool out_of_time = now - started_ >= STUN_LIMIT_MS;
    if (answered.size() < STUN_ANSWERS_WANTED && pending && !out_of_time)
        return;
    if (answered.empty()) {
        report_.state = STUN_UNKNOWN;
        return;
    }
    report_.ip = answered[0]->seen_ip;
    report_.port = answered[0]->seen_port;
    report_.state = STUN_FOUND;
    for (const Asked *other : answered)
        if (other->seen_ip != report_.ip || other->seen_port != report_.port)
            report_.state = STUN_SYMMETRIC;
}
