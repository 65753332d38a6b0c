// What an invite or a reply code gives away, read by the game's own decoder (invite.h):
// one line for each address it holds, so that a test can tell whose addresses a code
// printed by a game carries.
//   read_code invite CODE   prints "ipv4 A.B.C.D:PORT", "ipv6 [ADDR]:PORT" when it has one, and
//                           "reply needed" when the guest must send a reply code back
//   read_code reply CODE    prints "ipv4 A.B.C.D:PORT", "mapped" when that is the guest's
//                           router's mapping, "local A.B.C.D:PORT" when the guest's own
//                           network is given, and "ipv6 [ADDR]:PORT" when it has one
// Exit status 0 with the addresses, 1 with the game's words for a code it cannot read, 2 on
// other arguments.
#include "invite.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

namespace {

void print_ipv6(const Ipv6Bytes &bytes, uint16_t port)
{
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    std::printf("ipv6 [%s]:%u\n", text, port);
}

int read_invite(const char *code)
{
    InviteAddress address;
    const invite_problem problem = decode_invite(code, address);
    if (problem != INVITE_OK) {
        std::printf("%s\n", invite_problem_text(problem).c_str());
        return 1;
    }
    std::printf("ipv4 %s:%u\n", ipv4_text(address.ip).c_str(), address.port);
    if (address.has_ipv6)
        print_ipv6(address.ipv6, address.ipv6_port);
    if (address.reply_needed)
        std::printf("reply needed\n");
    return 0;
}

int read_reply(const char *code)
{
    ReplyAddress address;
    const invite_problem problem = decode_reply(code, address);
    if (problem != INVITE_OK) {
        std::printf("%s\n", reply_problem_text(problem).c_str());
        return 1;
    }
    std::printf("ipv4 %s:%u\n", ipv4_text(address.ip).c_str(), address.port);
    if (address.mapped)
        std::printf("mapped\n");
    if (address.local_ip != 0)
        std::printf("local %s:%u\n", ipv4_text(address.local_ip).c_str(), address.local_port);
    if (address.has_ipv6)
        print_ipv6(address.ipv6, address.local_port);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "invite") == 0)
        return read_invite(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "reply") == 0)
        return read_reply(argv[2]);
    std::fprintf(stderr, "usage: read_code invite|reply CODE\n");
    return 2;
}
