// The STUN servers asked through the game's port: libnice's STUN code makes the Binding
// requests and reads the answers, this file sends them and times them. Each server is asked
// once its name is found, again while it does not answer; the first one found is also asked
// at TTL 1, 2 and 3, each its own request, to learn how many routers lie between this
// machine and the internet. Once the address is found, the server that saw it first is asked
// again at a keepalive's pace while the game wants the router to keep its mapping.
#include "stun.h"

#include "socket_address.h"

#include <stun/usages/bind.h>

#include <arpa/inet.h>
#include <netdb.h>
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

// Linux takes this for "the system's own TTL" (and hop limit).
const int DEFAULT_TTL = -1;

// The socket option that holds a datagram's TTL, by its family.
struct TtlOption {
    int level;
    int name;
};

bool set_ttl(int socket, const TtlOption &option, int ttl)
{
    return setsockopt(socket, option.level, option.name, &ttl, sizeof ttl) == 0;
}

// The servers are asked over IPv4: the outside address they tell is the IPv4 route's, and
// a name's first address may well be an IPv6 one.
bool ipv4_resolver(const std::string &name, IpAddress &ip)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0)
        return false;
    ip = IpAddress::ipv4(ntohl(reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr));
    freeaddrinfo(found);
    return true;
}

// The address and port a Binding answer says the server saw, if it says one (IPv4).
bool seen_address(StunMessage &message, uint32_t &ip, uint16_t &port)
{
    sockaddr_storage seen = {}, alternate = {};
    socklen_t seen_length = sizeof seen, alternate_length = sizeof alternate;
    if (stun_usage_bind_process(&message, reinterpret_cast<sockaddr *>(&seen), &seen_length,
                                reinterpret_cast<sockaddr *>(&alternate), &alternate_length) !=
            STUN_USAGE_BIND_RETURN_SUCCESS ||
        seen.ss_family != AF_INET)
        return false;
    const auto *address = reinterpret_cast<const sockaddr_in *>(&seen);
    ip = ntohl(address->sin_addr.s_addr);
    port = ntohs(address->sin_port);
    return true;
}

} // namespace

// One request, sent again with the same transaction until it is answered.
struct StunProbe::Request {
    std::vector<uint8_t> bytes;
    StunTransactionId id = {};
    int ttl = 0;               // 0: the system's own
    uint32_t sent_at = 0;      // ENet's clock at the last sending, ms
    bool sent = false;
    bool answered = false;

    Request(StunAgent &agent, int ttl_) : ttl(ttl_)
    {
        uint8_t buffer[STUN_MAX_MESSAGE_SIZE_IPV4];
        StunMessage message;
        const std::size_t size = stun_usage_bind_create(&agent, &message, buffer, sizeof buffer);
        bytes.assign(buffer, buffer + size);
        stun_message_id(&message, id);
    }
};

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

    Endpoint endpoint() const
    {
        return Endpoint{IpAddress::ipv4(ip), static_cast<uint16_t>(server.port)};
    }
};

ttl_trouble send_datagram(int socket, const Endpoint &to, const uint8_t *data,
                          std::size_t size, int ttl)
{
    sockaddr_storage address;
    socklen_t address_length;
    if (!socket_address(to, socket_family(socket), address, address_length))
        return TTL_FINE;
    // Linux applies IP_TTL to a dual-stack socket's IPv4 datagrams as well; an IPv6
    // datagram's hop limit is an option of its own.
    const TtlOption option = to.ip.v6 ? TtlOption{IPPROTO_IPV6, IPV6_UNICAST_HOPS}
                                      : TtlOption{IPPROTO_IP, IP_TTL};
    int was = 0;
    socklen_t length = sizeof was;
    // A low datagram that left at full TTL could reach the other end's router too soon, and
    // make it hold the port: better none.
    if (ttl > 0 && (getsockopt(socket, option.level, option.name, &was, &length) != 0 ||
                    !set_ttl(socket, option, ttl)))
        return TTL_NOT_LOWERED;
    sendto(socket, data, size, 0, reinterpret_cast<const sockaddr *>(&address), address_length);
    // The game never sets the TTL otherwise, so the system's default is what its traffic had.
    if (ttl == 0 || set_ttl(socket, option, was) || set_ttl(socket, option, DEFAULT_TTL))
        return TTL_FINE;
    return TTL_LEFT_LOW;
}

StunProbe::StunProbe(const std::vector<StunServer> &servers, uint32_t now, uint32_t keepalive_ms)
    : started_(now), keepalive_ms_(keepalive_ms)
{
    // A public server asks no credentials, and need not sign its answer.
    stun_agent_init(&agent_, KNOWN_ATTRIBUTES, STUN_COMPATIBILITY_RFC5389,
                    STUN_AGENT_USAGE_IGNORE_CREDENTIALS);
    for (const StunServer &server : servers) {
        auto asked = std::make_unique<Asked>();
        asked->server = server;
        asked->lookup = std::make_unique<NameLookup>(server.name, ipv4_resolver);
        asked_.push_back(std::move(asked));
    }
    settle(now);
}

StunProbe::~StunProbe() = default;

void StunProbe::step(int socket, uint32_t now)
{
    if (report_.state == STUN_FOUND)
        keep_asking(socket, now);
    if (report_.state != STUN_ASKING)
        return;
    bool probing = false;
    for (const auto &asked : asked_)
        probing = probing || asked->requests.size() > 1;
    for (const auto &asked : asked_) {
        if (!asked->located && !asked->missing && asked->lookup->done()) {
            IpAddress found;
            asked->located = asked->lookup->found(found);
            asked->ip = found.v4;
            asked->missing = !asked->located;
            if (asked->located) {
                const int ttls = probing ? 0 : STUN_PROBE_TTLS;
                probing = true;
                for (int ttl = 0; ttl <= ttls; ++ttl)
                    asked->requests.emplace_back(agent_, ttl);
            }
        }
        if (!asked->located || asked->answered)
            continue;
        for (Request &request : asked->requests) {
            if (request.answered || (request.sent && now - request.sent_at < STUN_RESEND_MS))
                continue;
            report_.ttl = std::max(report_.ttl,
                                   send_datagram(socket, asked->endpoint(),
                                                 request.bytes.data(), request.bytes.size(),
                                                 request.ttl));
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
    if (asked == keeper_ && again_ && std::memcmp(again_->id, id, sizeof id) == 0) {
        hear_again(message);
        return true;
    }
    const auto request = std::find_if(asked->requests.begin(), asked->requests.end(),
                                      [&](const Request &r) { return std::memcmp(r.id, id, sizeof id) == 0; });
    if (request == asked->requests.end() || request->answered)
        return true;
    // An error, or a server that sends the game elsewhere, answers nothing the game can use:
    // the request is not sent again.
    request->answered = true;
    uint32_t ip = 0;
    uint16_t port = 0;
    if (!seen_address(message, ip, port))
        return true;
    if (request->ttl > 0 && (report_.reach_ttl == 0 || request->ttl < report_.reach_ttl))
        report_.reach_ttl = request->ttl;
    if (!asked->answered) {
        asked->answered = true;
        asked->seen_ip = ip;
        asked->seen_port = port;
    }
    return true;
}

// The server that saw the address is asked again while the game keeps the address: each
// request goes out again while unanswered, and is given up after STUN_LIMIT_MS.
void StunProbe::keep_asking(int socket, uint32_t now)
{
    const bool due = ask_now_ || now - asked_again_at_ >= keepalive_ms_;
    ask_now_ = false;
    if (!keeping_)
        return;
    if (again_ && now - asked_again_at_ >= STUN_LIMIT_MS) {
        // The agent keeps room for each transaction until it is answered or forgotten: a
        // server that stopped answering would fill it within the hour.
        stun_agent_forget_transaction(&agent_, again_->id);
        again_.reset();
    }
    if (!again_ && due) {
        again_ = std::make_unique<Request>(agent_, 0);
        asked_again_at_ = now;
    }
    if (!again_ || (again_->sent && now - again_->sent_at < STUN_RESEND_MS))
        return;
    send_datagram(socket, keeper_->endpoint(), again_->bytes.data(), again_->bytes.size());
    again_->sent = true;
    again_->sent_at = now;
}

// Another address or port than before: the router made a new mapping, and the game must
// give out the new one.
void StunProbe::hear_again(StunMessage &message)
{
    again_.reset();
    uint32_t ip = 0;
    uint16_t port = 0;
    if (!seen_address(message, ip, port) || (ip == report_.ip && port == report_.port))
        return;
    report_.ip = ip;
    report_.port = port;
    ++report_.moves;
}

// Two answers decide; one decides when no other server can answer any more, or when the
// time is up; none by then is an unknown address.
void StunProbe::settle(uint32_t now)
{
    if (report_.state != STUN_ASKING)
        return;
    std::vector<Asked *> answered;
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
    keeper_ = answered[0];
    asked_again_at_ = now;
    report_.ip = keeper_->seen_ip;
    report_.port = keeper_->seen_port;
    report_.state = STUN_FOUND;
    for (const Asked *other : answered)
        if (other->seen_ip != report_.ip || other->seen_port != report_.port)
            report_.state = STUN_SYMMETRIC;
}
