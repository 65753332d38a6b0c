// A line between a guest and a host on this machine that a test can cut, mend, and move
// to a new address, as a dropped Wi-Fi or a laptop handed a new address would: datagrams
// sent to 127.0.0.1:LISTEN go on to 127.0.0.1:TARGET from a socket of the relay's own,
// and the host's answers to that socket go back to whoever last sent to LISTEN.
//   udp_relay LISTEN TARGET
// LISTEN 0 takes any free port. Commands come on standard input, one a line:
//   cut    drop every datagram, both ways, from now on
//   mend   forward them again
//   move   from now on the guest's datagrams reach the host from a new port; what the
//          host still sends to the old one goes nowhere
// Standard output: "ready PORT" once it listens; "done N COMMAND SECONDS" once the Nth
// command holds (SECONDS: the wall clock then, to the microsecond); "moved OLD NEW" after a
// move; "host answered PORT" the first time the host sends to each of the relay's ports.
// The end of standard input, or SIGTERM, ends it with its counts on standard error.
// Exit status 2 on bad arguments or when a socket cannot be opened.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopping = 0;

void stop(int)
{
    stopping = 1;
}

bool port_number(const char *text, int &port)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < 0 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

sockaddr_in loopback(int port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int port_of(int socket_fd)
{
    sockaddr_in address = {};
    socklen_t size = sizeof address;
    if (getsockname(socket_fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return -1;
    return ntohs(address.sin_port);
}

// A UDP socket on 127.0.0.1:PORT (0: any free one); -1 when it cannot be had.
int bound_socket(int port)
{
    const int socket_fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (socket_fd < 0)
        return -1;
    const sockaddr_in address = loopback(port);
    if (bind(socket_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(socket_fd);
        return -1;
    }
    return socket_fd;
}

std::string wall_clock()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%06ld", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
    return text;
}

// The host's side of the relay: the socket the guest's datagrams leave from now, and
// every one they left from before, which still hears what the host sends there.
struct Exit {
    int socket_fd;
    bool heard_host = false;
};

struct Counts {
    long to_host = 0, to_guest = 0, cut = 0, to_old_address = 0;
};

class Relay {
public:
    Relay(int near, const sockaddr_in &host) : near_(near), host_(host) {}

    bool move()
    {
        const int fresh = bound_socket(0);
        if (fresh < 0)
            return false;
        const int old_port = exits_.empty() ? -1 : port_of(exits_.back().socket_fd);
        exits_.push_back({fresh});
        if (old_port >= 0)
            std::printf("moved %d %d\n", old_port, port_of(fresh));
        return true;
    }

    void run()
    {
        std::string line;
        while (!stopping) {
            std::vector<pollfd> watched = {{STDIN_FILENO, POLLIN, 0}, {near_, POLLIN, 0}};
            for (const Exit &exit : exits_)
                watched.push_back({exit.socket_fd, POLLIN, 0});
            if (poll(watched.data(), watched.size(), -1) < 0)
                continue;
            if (watched[0].revents && !read_commands(line))
                return;
            if (watched[1].revents & POLLIN)
                from_guest();
            for (std::size_t i = 2; i < watched.size(); ++i)
                if (watched[i].revents & POLLIN)
                    from_host(exits_[i - 2], i - 2 == exits_.size() - 1);
        }
    }

    void report() const
    {
        std::fprintf(stderr, "to the host %ld, to the guest %ld, cut %ld, sent to an old address %ld\n",
                     counts_.to_host, counts_.to_guest, counts_.cut, counts_.to_old_address);
    }

private:
    const int near_;
    const sockaddr_in host_;
    std::vector<Exit> exits_;
    sockaddr_in guest_ = {};
    bool knows_guest_ = false;
    bool cut_ = false;
    int commands_ = 0;
    Counts counts_;
    unsigned char buffer_[65536];

    // False at the end of standard input.
    bool read_commands(std::string &line)
    {
        char chunk[256];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0)
            return got < 0 && errno == EINTR;
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] != '\n') {
                line += chunk[i];
                continue;
            }
            obey(line);
            line.clear();
        }
        return true;
    }

    void obey(const std::string &command)
    {
        if (command == "cut")
            cut_ = true;
        else if (command == "mend")
            cut_ = false;
        else if (command != "move" || !move()) {
            std::printf("cannot %s\n", command.c_str());
            std::fflush(stdout);
            return;
        }
        std::printf("done %d %s %s\n", ++commands_, command.c_str(), wall_clock().c_str());
        std::fflush(stdout);
    }

    void from_guest()
    {
        sockaddr_in sender = {};
        socklen_t size = sizeof sender;
        const ssize_t got = recvfrom(near_, buffer_, sizeof buffer_, 0, reinterpret_cast<sockaddr *>(&sender), &size);
        if (got < 0)
            return;
        guest_ = sender;
        knows_guest_ = true;
        if (cut_) {
            ++counts_.cut;
            return;
        }
        sendto(exits_.back().socket_fd, buffer_, static_cast<std::size_t>(got), 0,
               reinterpret_cast<const sockaddr *>(&host_), sizeof host_);
        ++counts_.to_host;
    }

    // What the host sends to an address the guest has left behind is lost, as it would be.
    void from_host(Exit &exit, bool current)
    {
        const ssize_t got = recv(exit.socket_fd, buffer_, sizeof buffer_, 0);
        if (got < 0)
            return;
        if (!exit.heard_host) {
            exit.heard_host = true;
            std::printf("host answered %d\n", port_of(exit.socket_fd));
            std::fflush(stdout);
        }
        if (!current) {
            ++counts_.to_old_address;
            return;
        }
        if (cut_ || !knows_guest_) {
            ++counts_.cut;
            return;
        }
        sendto(near_, buffer_, static_cast<std::size_t>(got), 0, reinterpret_cast<const sockaddr *>(&guest_),
               sizeof guest_);
        ++counts_.to_guest;
    }
};

} // namespace

int main(int argc, char **argv)
{
    int listen_port = 0, target_port = 0;
    if (argc != 3 || !port_number(argv[1], listen_port) || !port_number(argv[2], target_port) ||
        target_port == 0) {
        std::fprintf(stderr, "usage: udp_relay LISTEN TARGET\n");
        return 2;
    }
    const int near = bound_socket(listen_port);
    if (near < 0) {
        std::fprintf(stderr, "udp_relay: cannot listen on port %d: %s\n", listen_port, std::strerror(errno));
        return 2;
    }
    struct sigaction action = {};
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    static Relay relay(near, loopback(target_port));
    if (!relay.move()) {
        std::fprintf(stderr, "udp_relay: no socket towards the host: %s\n", std::strerror(errno));
        return 2;
    }
    std::printf("ready %d\n", port_of(near));
    std::fflush(stdout);
    relay.run();
    relay.report();
    return 0;
}
