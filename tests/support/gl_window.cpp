// Opens the one real AllegroGL window of a test program and reads pictures back from it.
#include "gl_window.h"

#include "render.h"

#include <GL/glut.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

void open_test_window(int width, int height)
{
    static bool open = false;
    if (open)
        return;
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0)
        throw std::runtime_error("no X display for the test window");
    install_allegro_gl();
    install_keyboard();
    install_timer();
    install_mouse();
    allegro_gl_clear_settings();
    allegro_gl_set(AGL_COLOR_DEPTH, 32);
    allegro_gl_set(AGL_Z_DEPTH, 16);
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_SUGGEST, AGL_COLOR_DEPTH | AGL_Z_DEPTH | AGL_DOUBLEBUFFER | AGL_WINDOWED);
    set_color_depth(32);
    set_window_title(GAME_NAME);
    if (set_gfx_mode(GFX_OPENGL_WINDOWED, width, height, 0, 0) != 0)
        throw std::runtime_error(std::string("cannot open the test window: ") + allegro_error);
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    glutInit(&argc, argv);
    setup();
    prepare_rendering();
    open = true;
}

static DATAFILE *load_one(const char *file)
{
    std::string path = std::string(GAME_DATA_DIR) + "/" + file;
    DATAFILE *data = load_datafile(path.c_str());
    if (!data)
        throw std::runtime_error("cannot load " + path);
    return data;
}

void load_test_datafiles()
{
    if (texturedat)
        return;
    texturedat = load_one("texture.dat");
    imagedat = load_one("images.dat");
    fontdat = load_one("fonts.dat");
    sounddat = load_one("sounds.dat");
}

Rgb read_pixel(int x, int y, GLenum buffer)
{
    unsigned char rgb[3] = {0, 0, 0};
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, SCREEN_H - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return Rgb{rgb[0], rgb[1], rgb[2]};
}

// PNG with uncompressed (stored) deflate blocks: no library needed.
static uint32_t crc32_of(const std::vector<uint8_t> &bytes, size_t from)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

static void put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

static void put_chunk(std::vector<uint8_t> &png, const char *type, const std::vector<uint8_t> &data)
{
    put32(png, static_cast<uint32_t>(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, crc32_of(png, start));
}

std::string save_screenshot(const std::string &name, GLenum buffer)
{
    const int w = SCREEN_W, h = SCREEN_H;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());

    std::vector<uint8_t> raw;   // filter byte 0 per row, rows top to bottom
    for (int row = h - 1; row >= 0; --row) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + static_cast<long>(row) * w * 3,
                   pixels.begin() + static_cast<long>(row + 1) * w * 3);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size(); at += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    }
    put32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(w));
    put32(header, static_cast<uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", z);
    put_chunk(png, "IEND", {});

    mkdir(TEST_ARTIFACT_DIR, 0755);
    std::string path = std::string(TEST_ARTIFACT_DIR) + "/" + name + ".png";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    fwrite(png.data(), 1, png.size(), f);
    fclose(f);
    return path;
}
