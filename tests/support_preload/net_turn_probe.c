/* Preloaded into a network game by the latency test to time the aiming turns as the
 * screen shows them and to count what the game sends. It wraps allegro_gl_flip: before
 * each frame is shown it reads one pixel of it, the aiming panel's power field (black on
 * every panel, never black in the scene), at PANEL_PROBE_X, PANEL_PROBE_Y (OpenGL window
 * coordinates). Whenever the panel comes or goes it appends a line to the file named by
 * NET_TURN_PROBE_FILE:
 *     panel|scene REALTIME_NS UDP_BYTES MOVE_BYTES MOVES FRAME_US
 * the wall-clock time of the frame, the UDP payload bytes sent so far (sendmsg and
 * sendto), the bytes and number of the aiming messages (move and fire) the game has
 * handed to ENet so far, and how long the game's frames took just then: the mean time
 * between the last FRAMES_MEASURED flips (0 until there were as many).
 * With NOTICE_PROBE_X and NOTICE_PROBE_Y set it also reads that pixel, where the waiting
 * screens show their blue (20, 30, 60), and whenever a waiting screen comes or goes it
 * appends a line of its own:
 *     notice 1|0 REALTIME_NS */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <dlfcn.h>
#include <enet/enet.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static unsigned long long udp_bytes, move_bytes, moves;
static int shown = -1;   /* panel shown in the last frame: -1 none yet, 0 no, 1 yes */
static int notice_shown = -1;   /* the same for a waiting screen */
#define FRAMES_MEASURED 16
static long long flips[FRAMES_MEASURED + 1];   /* the times of the last flips, a ring */
static unsigned long long flip_count;

static void *next_symbol(const char *name)
{
    void *symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        fprintf(stderr, "net_turn_probe: %s not found\n", name);
        abort();
    }
    return symbol;
}

static void count_udp(ssize_t sent)
{
    if (sent <= 0)
        return;
    pthread_mutex_lock(&lock);
    udp_bytes += (unsigned long long)sent;
    pthread_mutex_unlock(&lock);
}

ssize_t sendmsg(int socket, const struct msghdr *message, int flags)
{
    static ssize_t (*real)(int, const struct msghdr *, int);
    ssize_t sent;
    if (!real)
        real = (ssize_t(*)(int, const struct msghdr *, int))next_symbol("sendmsg");
    sent = real(socket, message, flags);
    count_udp(sent);
    return sent;
}

ssize_t sendto(int socket, const void *buffer, size_t length, int flags,
               const struct sockaddr *to, socklen_t to_length)
{
    static ssize_t (*real)(int, const void *, size_t, int, const struct sockaddr *, socklen_t);
    ssize_t sent;
    if (!real)
        real = (ssize_t(*)(int, const void *, size_t, int, const struct sockaddr *, socklen_t))
            next_symbol("sendto");
    sent = real(socket, buffer, length, flags, to, to_length);
    count_udp(sent);
    return sent;
}

/* The game's aiming messages: type 6 a move of the panel, type 7 the shot fired. */
int enet_peer_send(ENetPeer *peer, enet_uint8 channel, ENetPacket *packet)
{
    static int (*real)(ENetPeer *, enet_uint8, ENetPacket *);
    if (!real)
        real = (int (*)(ENetPeer *, enet_uint8, ENetPacket *))next_symbol("enet_peer_send");
    if (packet->dataLength > 0 && (packet->data[0] == 6 || packet->data[0] == 7)) {
        pthread_mutex_lock(&lock);
        move_bytes += packet->dataLength;
        moves++;
        pthread_mutex_unlock(&lock);
    }
    return real(peer, channel, packet);
}

static void log_notice(long long now_ns)
{
    const char *x = getenv("NOTICE_PROBE_X"), *y = getenv("NOTICE_PROBE_Y");
    unsigned char rgb[3];
    int notice;
    FILE *out;
    if (!x || !y)
        return;
    glReadPixels(atoi(x), atoi(y), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    notice = rgb[0] == 20 && rgb[1] == 30 && rgb[2] == 60;
    if (notice == notice_shown)
        return;
    notice_shown = notice;
    out = fopen(getenv("NET_TURN_PROBE_FILE"), "a");
    if (!out)
        return;
    fprintf(out, "notice %d %lld\n", notice, now_ns);
    fclose(out);
}

void allegro_gl_flip(void)
{
    static void (*real)(void);
    unsigned char rgb[3];
    int panel;
    struct timespec now;
    long long now_ns;
    if (!real)
        real = (void (*)(void))next_symbol("allegro_gl_flip");
    glReadPixels(atoi(getenv("PANEL_PROBE_X")), atoi(getenv("PANEL_PROBE_Y")), 1, 1, GL_RGB,
                 GL_UNSIGNED_BYTE, rgb);
    panel = rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
    clock_gettime(CLOCK_REALTIME, &now);
    now_ns = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    flips[flip_count % (FRAMES_MEASURED + 1)] = now_ns;
    flip_count++;
    if (panel != shown) {
        FILE *out = fopen(getenv("NET_TURN_PROBE_FILE"), "a");
        long long frame_us = 0;
        if (flip_count > FRAMES_MEASURED)
            frame_us = (now_ns - flips[flip_count % (FRAMES_MEASURED + 1)]) / FRAMES_MEASURED / 1000;
        if (out) {
            pthread_mutex_lock(&lock);
            fprintf(out, "%s %lld %llu %llu %llu %lld\n", panel ? "panel" : "scene", now_ns,
                    udp_bytes, move_bytes, moves, frame_us);
            pthread_mutex_unlock(&lock);
            fclose(out);
        }
        shown = panel;
    }
    log_notice(now_ns);
    real();
}
