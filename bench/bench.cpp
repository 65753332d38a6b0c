// The frame-rate benchmark: every kind of frame the game draws, drawn by the game's own
// frame functions in the game's own window with its real datafiles and scene objects,
// timed against each other in one run; then the game's start-up time, the logic rate
// while frames are slow, the computer player's time to decide, and the peak memory.
// Nothing here passes or fails: it measures.
#include "globals.h"
#include "actions.h"
#include "aim.h"
#include "assets.h"
#include "camera.h"
#include "cannon.h"
#include "computer.h"
#include "game.h"
#include "ground.h"
#include "menu.h"
#include "misc.h"
#include "particle.h"
#include "render.h"
#include "round.h"
#include "settings.h"
#include "shot.h"
#include "swap_control.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Every heap allocation in the process, the libraries' and the driver's included, is
// counted, so that the table shows what a frame allocates. A sanitizer build brings its
// own allocator, and then nothing is counted.
#if defined(__SANITIZE_ADDRESS__)
#define COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef COUNT_ALLOCATIONS
#define COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> allocations(0);
}

#if COUNT_ALLOCATIONS
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);

void *malloc(size_t size)
{
    ++allocations;
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    ++allocations;
    return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size)
{
    ++allocations;
    return __libc_realloc(block, size);
}

void *memalign(size_t alignment, size_t size)
{
    ++allocations;
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    ++allocations;
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **block, size_t alignment, size_t size)
{
    ++allocations;
    *block = __libc_memalign(alignment, size);
    return *block ? 0 : ENOMEM;
}
}
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int frames = 100;            // frames of each kind per round
    int rounds = 9;              // rounds; each kind's figure is the median of its rounds
    double logic_seconds = 10;   // length of each logic-rate run
    int startup_runs = 5;        // launches of the real game for the start-up time
    std::string shots;           // when set: one picture of each kind of frame saved here
    std::string only;            // when set: time only the kind of this key (for profiling)
    int width = 800, height = 600;   // the window, whose 2D screens scale with it
};

void usage()
{
    std::printf("usage: rovodoruvo_bench [--frames N] [--rounds N] [--logic-seconds S]\n"
                "                        [--startup-runs N] [--shots DIR] [--only KIND] [--size WxH]\n");
}

// The benchmark works in the build folder, beside the datafiles; paths given to it are
// taken from where it was started.
std::string absolute(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char here[4096];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

bool parse_options(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--frames" && has_value)
            options.frames = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--rounds" && has_value)
            options.rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--logic-seconds" && has_value)
            options.logic_seconds = std::max(0.0, std::atof(argv[++i]));
        else if (arg == "--startup-runs" && has_value)
            options.startup_runs = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--only" && has_value)
            options.only = argv[++i];
        else if (arg == "--shots" && has_value)
            options.shots = absolute(argv[++i]);
        else if (arg == "--size" && has_value &&
                 std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) == 2 &&
                 options.width > 0 && options.height > 0)
            continue;
        else
            return false;
    }
    return true;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long long monotonic_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string first_line_of(const char *path, const char *prefix)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, std::strlen(prefix), prefix) == 0)
            return line;
    return "";
}

std::string after_colon(const std::string &line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return line;
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
}

// ---- Start-up: the real game, launched as a player would, timed to its first frame ----

// The game in a scratch folder of its own: windowed 800 x 600, everything else as it ships.
std::string make_game_folder()
{
    char pattern[] = "/tmp/rovodoruvo-bench-XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (!dir)
        return "";
    const std::string folder = dir;
    if (symlink(BENCH_DATA_DIR, (folder + "/data").c_str()) != 0)
        return "";
    std::ofstream config(folder + "/config.txt");
    config << "[FULLSCREEEN] 0\n[SCREENWIDTH] 800\n[SCREENHEIGHT] 600\n"
              "[SOUND_ON] 1\n[USE_TEXTURING] 1\n[USE_MIPMAPPED_TEXTURES] 0\n";
    return config ? folder : "";
}

void remove_game_folder(const std::string &folder)
{
    for (const char *name : {"data", "config.txt", "first_frame", "output"})
        unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

// Milliseconds from just before the game's process is made until its first flip has
// returned (the main menu's first frame), as the preloaded probe saw it; -1 on failure.
double one_start_up(const std::string &folder, long &peak_kib)
{
    const std::string stamp_file = folder + "/first_frame";
    unlink(stamp_file.c_str());
    const long long started = monotonic_ns();
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        const int output = open((folder + "/output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output >= 0) {
            dup2(output, 1);
            dup2(output, 2);
        }
        setenv("LD_PRELOAD", BENCH_FIRST_FRAME_PROBE, 1);
        setenv("FIRST_FRAME_FILE", stamp_file.c_str(), 1);
        execl(BENCH_GAME_BINARY, BENCH_GAME_BINARY, static_cast<char *>(nullptr));
        _exit(127);
    }

    int status = 0;
    const Clock::time_point waiting = Clock::now();
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && seconds_since(waiting) < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    rusage usage;
    if (getrusage(RUSAGE_CHILDREN, &usage) == 0)
        peak_kib = std::max(peak_kib, usage.ru_maxrss);

    std::ifstream stamp(stamp_file);
    long long shown = 0;
    if (!(stamp >> shown) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return (shown - started) / 1e6;
}

void measure_start_up(int runs)
{
    if (runs == 0)
        return;
    const std::string folder = make_game_folder();
    if (folder.empty()) {
        std::printf("start-up: could not make a scratch folder for the game\n\n");
        return;
    }
    std::vector<double> times;
    long peak_kib = 0;
    for (int i = 0; i < runs; ++i) {
        const double ms = one_start_up(folder, peak_kib);
        if (ms < 0) {
            std::printf("start-up: the game did not show its menu (see %s/output)\n\n", folder.c_str());
            return;
        }
        times.push_back(ms);
    }
    remove_game_folder(folder);

    std::printf("Start-up of %s (config: window 800 x 600, sound on, textures on)\n", BENCH_GAME_BINARY);
    std::printf("  process start to first menu frame shown: median %.1f ms over %d launches (",
                median(times), runs);
    for (size_t i = 0; i < times.size(); ++i)
        std::printf("%s%.1f", i ? ", " : "", times[i]);
    std::printf(")\n  peak resident memory of the game at its first menu frame: %.1f MiB\n\n",
                peak_kib / 1024.0);
}

// ---- The game's window, datafiles and scene, as start-up makes them ----

void open_game_window(Context &ctx, int width, int height)
{
    Settings settings;
    settings.fullscreen = 0;
    settings.screen_width = width;
    settings.screen_height = height;
    settings.sound = 0;
    start_libraries(ctx, settings);
    setup(ctx);
    prepare_rendering();
    if (chdir(BENCH_DATA_PARENT) != 0)
        throw init_error("Cannot enter the build folder ", BENCH_DATA_PARENT);
    load_game_datafiles(ctx.data);
}

// Everything the frames draw, made as the game makes it: the scene objects after a round's
// set-up and player 1's camera flight, a shot halfway along its path, a cannon's burst a
// third of the way through, the menu's pictures. Every 3D frame is seen from where
// player 1 aims, looking at the wall's middle, so that the frames differ only in what
// their phase adds to the scene.
struct BenchScene {
    Ground terrain;
    Camera cam;
    Cannon player1{-15, 10, P1R, P1G, P1B};
    Cannon player2{15, 10, P2R, P2G, P2B};
    const Scene scene{player1, player2, terrain, cam};
    BITMAP *panel1 = nullptr;
    Shot shot{};
    Burst burst = burst_of(PLAYER2_EXPL);
    std::vector<Particle> expl;
    MenuPictures menu;
    const MenuItem &single = MENU_ITEMS[0];   // the pointer is on it, so its outline is drawn

    explicit BenchScene(Context &ctx);
    ~BenchScene() { close_menu_pictures(menu); }
    BenchScene(const BenchScene &) = delete;
    BenchScene &operator=(const BenchScene &) = delete;
};

// The shot halfway along its path, in the air between the cannons.
Shot shot_in_flight(const Cannon &gun, const Cannon &target_cannon, const Ground &terrain)
{
    const ShotTarget target = {target_cannon.x, target_cannon.z, terrain.wall_height};
    Shot shot = launch_shot(gun.x, gun.z, gun.alpha, gun.theta, gun.power);
    Shot probe = shot;
    int ticks = 0;
    while (shot_flying(probe)) {
        shot_tick(probe, target);
        ++ticks;
    }
    for (int i = 0; i < ticks / 2; ++i)
        shot_tick(shot, target);
    return shot;
}

BenchScene::BenchScene(Context &ctx) : terrain(ctx)
{
    new_round(ctx, player1, player2, terrain, cam);
    while (!cam.is_at_position(-20, 12, 40))
        camera_flight_step(cam, -20, 12, 40);
    panel1 = image_of(ctx, PLAYER1_AIMING.panel);
    shot = shot_in_flight(player1, player2, terrain);
    expl = burst_particles(burst, player2.x, -5.0f, player2.z, ctx.rand);
    for (int tick = 0; tick < 30; ++tick)
        for (Particle &particle : expl)
            particle.move();
    menu = open_menu_pictures(ctx);
}

struct FrameKind {
    const char *key;              // one word, as --only takes it
    const char *name;             // as the table shows it
    std::function<void()> draw;   // one whole frame, flip included
};

void empty_frame(Context &ctx)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    show_frame(ctx);
}

// ---- Timing ----

struct Timing {
    double ms;            // per frame
    double allocations;   // per frame
};

Timing time_frames(const FrameKind &kind, int frames)
{
    glFinish();
    const long allocated = allocations;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i)
        kind.draw();
    glFinish();
    const double ms = seconds_since(start) * 1000.0 / frames;
    return {ms, static_cast<double>(allocations - allocated) / frames};
}

void print_machine()
{
    std::printf("Machine: %s, %ld processors online\n",
                after_colon(first_line_of("/proc/cpuinfo", "model name")).c_str(),
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("OpenGL: %s | %s | %s\n", reinterpret_cast<const char *>(glGetString(GL_VENDOR)),
                reinterpret_cast<const char *>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char *>(glGetString(GL_VERSION)));
    const std::string offered = swap_control_extensions();
    std::printf("Swap control offered by GLX: %s\n", offered.empty() ? "none" : offered.c_str());
    // Frames are timed as fast as they go: a driver that waits for the display would time the display.
    const char *used = set_swap_interval(0);
    std::printf("Swap interval for the benchmark: %s\n\n", used ? "0 (no waiting for the display)" : "driver default");
}

const size_t EMPTY = 0, FLIGHT = 1;   // the two frames every other is compared with

// rounds[kind][round]. A ratio is taken within each round, where both frames met the same
// load on the machine, and the median of those is shown.
void print_table(const std::vector<FrameKind> &kinds, const std::vector<std::vector<Timing>> &rounds,
                 const Options &options)
{
    std::printf("Frames at %d x %d (2D screens at scale %d): %d frames of each kind a round, kinds\n"
                "taking turns within a round; medians of %d rounds (ratios: median of the ratios\n"
                "within each round)\n\n",
                SCREEN_W, SCREEN_H, current_layout().scale, options.frames, options.rounds);
    std::printf("| frame | ms per frame | frames per second | x flight | x empty | allocations per frame | rounds, ms |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---|\n");
    for (size_t i = 0; i < kinds.size(); ++i) {
        std::vector<double> ms, to_flight, to_empty, allocated;
        for (size_t round = 0; round < rounds[i].size(); ++round) {
            ms.push_back(rounds[i][round].ms);
            to_flight.push_back(rounds[i][round].ms / rounds[FLIGHT][round].ms);
            to_empty.push_back(rounds[i][round].ms / rounds[EMPTY][round].ms);
            allocated.push_back(rounds[i][round].allocations);
        }
        const auto range = std::minmax_element(ms.begin(), ms.end());
        const std::string allocations_shown =
            COUNT_ALLOCATIONS ? std::to_string(static_cast<int>(median(allocated) + 0.5)) : "-";
        std::printf("| %s | %.3f | %.0f | %.2f | %.2f | %s | %.2f to %.2f |\n", kinds[i].name,
                    median(ms), 1000.0 / median(ms), median(to_flight), median(to_empty),
                    allocations_shown.c_str(), *range.first, *range.second);
    }
    std::printf("\n");
}

// ---- Pictures, to see that a change left every frame as it was ----

bool save_ppm(const std::string &path)
{
    const int w = SCREEN_W, h = SCREEN_H;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    for (int row = h - 1; row >= 0; --row)
        std::fwrite(&pixels[static_cast<size_t>(row) * w * 3], 1, static_cast<size_t>(w) * 3, out);
    return std::fclose(out) == 0;
}

// ---- Logic rate: the real timer and frame loop with frames made slow on purpose ----

void measure_logic_rate(Context &ctx, const BenchScene &stage, double seconds, double frame_ms)
{
    long steps = 0;
    long frames = 0;
    const Clock::time_point start = Clock::now();
    const bool finished = frame_loop(
        ctx, leave_test(ctx),
        [&] { return seconds_since(start) >= seconds; },
        [&] { ++steps; },
        [&] {
            const Clock::time_point frame_start = Clock::now();
            draw_flight_frame(ctx, stage.scene);
            ++frames;
            // A frame this slow would be a slower machine: the loop does not sleep, so neither does this.
            while (seconds_since(frame_start) * 1000.0 < frame_ms) {
            }
        });
    const double elapsed = seconds_since(start);
    const long pending = ctx.ticks;
    const double rate = (steps + pending) / elapsed;
    std::printf("| %s | %.1f | %ld | %ld | %.3f | %.2f | %+.2f %% |\n",
                frame_ms > 0 ? (std::to_string(static_cast<int>(frame_ms)) + " ms (made slow)").c_str()
                             : "flight frame as fast as it goes",
                frames / elapsed, steps, pending, elapsed, rate, (rate / GAME_SPEED - 1) * 100);
    if (!finished)
        std::printf("(ended early: ESC or the window closed)\n");
}

// ---- The computer player: the time it takes to decide a turn ----

double thread_cpu_ms()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Every decision of the computer in player 2's seat over `games` new games drawn as the game
// draws them, shooting until it hits (at most 30 shots), each decision timed on its own: by
// the wall clock, which also counts whatever else the machine ran meanwhile, and by the
// processor time of this thread.
void measure_computer_aim(int games)
{
    struct Strength {
        const char *name;
        player2_choice value;
    };
    std::printf("The computer player's decision (computer_aim): every turn of %d new games, until it hits\n\n",
                games);
    std::printf("| strength | decisions | median ms | worst ms | median CPU ms | worst CPU ms |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const Strength &strength : {Strength{"easy", PLAYER2_COMPUTER_EASY}, Strength{"hard", PLAYER2_COMPUTER_HARD}}) {
        srand(1);
        ComputerPlayer computer = make_computer_player(strength.value, 1);
        std::vector<double> clock_ms, cpu_ms;
        for (int game = 0; game < games; ++game) {
            const RoundSetup setup = draw_round_setup(c_library_rand);
            AimSituation situation = {setup.player2_x, setup.player2_z, setup.player1_x,
                                      setup.player1_z, setup.wall_height, {50, 30, 180},
                                      PLAYER2_AIMING.bounds};
            const ShotTarget target = {setup.player1_x, setup.player1_z, setup.wall_height};
            for (int shot = 0; shot < 30; ++shot) {
                const Clock::time_point start = Clock::now();
                const double cpu_start = thread_cpu_ms();
                const AimValues aim = computer_aim(computer, situation);
                cpu_ms.push_back(thread_cpu_ms() - cpu_start);
                clock_ms.push_back(seconds_since(start) * 1000.0);
                if (fly_shot(situation.from_x, situation.from_z, aim, target, 2).result == 1)
                    break;
                situation.start = aim;
            }
        }
        std::printf("| %s | %zu | %.3f | %.3f | %.3f | %.3f |\n", strength.name, clock_ms.size(),
                    median(clock_ms), *std::max_element(clock_ms.begin(), clock_ms.end()),
                    median(cpu_ms), *std::max_element(cpu_ms.begin(), cpu_ms.end()));
    }
    std::printf("\n");
}

long vm_hwm_kib()
{
    const std::string line = first_line_of("/proc/self/status", "VmHWM:");
    return line.empty() ? -1 : std::atol(after_colon(line).c_str());
}

std::vector<FrameKind> frame_kinds(Context &ctx, const BenchScene &stage)
{
    const BenchScene &s = stage;
    const int pointer_x = SCREEN_W / 2, pointer_y = SCREEN_H / 2;
    const int menu_x = s.menu.x_s + s.single.hot_x1 + 5, menu_y = s.menu.y_s + s.single.hot_y1 + 5;
    return {
        {"empty", "empty (clear and flip)", [&ctx] { empty_frame(ctx); }},
        {"flight", "camera flight", [&ctx, &s] { draw_flight_frame(ctx, s.scene); }},
        {"aiming", "aiming turn (scene, panel, pointer)",
         [&ctx, &s, pointer_x, pointer_y] {
             draw_aiming_frame(ctx, s.scene, PLAYER1_AIMING, s.panel1, pointer_x, pointer_y);
         }},
        {"shot", "shot in flight", [&ctx, &s] { draw_shot_frame(ctx, s.scene, s.shot); }},
        {"explosion", "explosion (350 particles)",
         [&ctx, &s] { draw_explosion_frame(ctx, s.scene, s.burst, s.expl); }},
        {"menu", "main menu (pointer on an item)",
         [&ctx, &s, menu_x, menu_y] { draw_menu_frame(ctx, s.menu, &s.single, false, menu_x, menu_y); }},
        {"result", "result screen", [&ctx] { draw_result_screen(ctx, 2, 1, 1); }},
    };
}

void save_pictures(const std::vector<FrameKind> &kinds, const std::string &folder)
{
    mkdir(folder.c_str(), 0755);
    for (size_t i = 0; i < kinds.size(); ++i) {
        srand(7);   // the particles' shapes come from the random source
        kinds[i].draw();
        const std::string path = folder + "/frame" + std::to_string(i) + ".ppm";
        if (!save_ppm(path))
            std::printf("could not write %s\n", path.c_str());
    }
    std::printf("Pictures of each kind of frame saved in %s (frame0.ppm to frame%zu.ppm, in table order)\n\n",
                folder.c_str(), kinds.size() - 1);
}

// A first pass settles caches and the driver's own lazy set-up (its shaders are compiled
// on the first frames). It is drawn outside time_frames, so that neither the table nor a
// profiler collecting in time_frames counts it.
void warm_up(const std::vector<FrameKind> &kinds, const Options &options)
{
    for (const FrameKind &kind : kinds)
        for (int i = 0; i < std::max(1, options.frames / 10); ++i)
            kind.draw();
    glFinish();
}

void time_frame_kinds(const std::vector<FrameKind> &kinds, const Options &options)
{
    warm_up(kinds, options);
    std::vector<std::vector<Timing>> rounds(kinds.size());
    for (int round = 0; round < options.rounds; ++round)
        for (size_t i = 0; i < kinds.size(); ++i)
            rounds[i].push_back(time_frames(kinds[i], options.frames));
    print_table(kinds, rounds, options);
}

void measure_logic_rates(Context &ctx, const BenchScene &stage, double seconds)
{
    start_game_clock(ctx);
    std::printf("Logic steps a second from the game's %d Hz timer, %.0f s per run\n\n", GAME_SPEED, seconds);
    std::printf("| frames | frames per second | steps run | steps due at the end | seconds | steps per second | off 60 |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (double frame_ms : {50.0, 250.0, 0.0})
        measure_logic_rate(ctx, stage, seconds, frame_ms);
    std::printf("\n");
}

void print_peak_memory()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("Peak resident memory of the benchmark (the game's window, datafiles and scene): "
                "%.1f MiB (getrusage), VmHWM %.1f MiB\n",
                usage.ru_maxrss / 1024.0, vm_hwm_kib() / 1024.0);
}

// --only: one kind, warmed up as in the table, then its frames timed in one run.
int time_one_kind(const std::vector<FrameKind> &kinds, const Options &options)
{
    const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                   [&](const FrameKind &k) { return options.only == k.key; });
    if (kind == kinds.end()) {
        std::printf("--only %s: no such kind of frame; the kinds are", options.only.c_str());
        for (const FrameKind &k : kinds)
            std::printf(" %s", k.key);
        std::printf("\n");
        return 2;
    }
    const std::vector<FrameKind> one = {*kind};
    warm_up(one, options);
    std::printf("%s: %.3f ms per frame over %d frames\n", kind->name,
                time_frames(*kind, options.frames).ms, options.frames);
    return 0;
}

int run_bench(const Options &options)
{
    measure_start_up(options.startup_runs);

    Context ctx;
    open_game_window(ctx, options.width, options.height);
    init_glut();
    srand(1);
    const BenchScene stage(ctx);
    print_machine();
    const std::vector<FrameKind> kinds = frame_kinds(ctx, stage);

    if (!options.shots.empty())
        save_pictures(kinds, options.shots);
    if (!options.only.empty())
        return time_one_kind(kinds, options);
    time_frame_kinds(kinds, options);
    if (options.logic_seconds > 0)
        measure_logic_rates(ctx, stage, options.logic_seconds);
    measure_computer_aim(1000);
    print_peak_memory();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse_options(argc, argv, options)) {
        usage();
        return 2;
    }
    try {
        return run_bench(options);
    } catch (const init_error &error) {
        std::fprintf(stderr, "rovodoruvo_bench: %s%s\n", error.first.c_str(), error.second.c_str());
        return 1;
    }
}
END_OF_MAIN()
