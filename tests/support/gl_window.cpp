// Opens the one real AllegroGL window of a test program and reads pictures back from it.
#include "gl_window.h"

#include "camera.h"
#include "cannon.h"
#include "ground.h"
#include "keyboard_mouse.h"
#include "render.h"
#include "assetgen/png.h"

#include <GL/glut.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

// Keeps one context, one window and one set of datafiles for a whole test program, made when first
// asked for and then reused. open_test_window brings up Allegro, then AllegroGL, then the window
// and its OpenGL state. The pixel readers need that window open first, since they read through its
// OpenGL context and take their sizes from SCREEN_W and SCREEN_H.
Context &test_context()
{
    static Context ctx;
    return ctx;
}

void open_test_window(int width, int height)
{
    // Becomes true only at the very end, so a call that threw does not count as open. Once it is
    // true, a later call returns at once and its width and height are ignored.
    static bool open = false;
    if (open)
        return;
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0)
        throw std::runtime_error("no X display for the test window");
    install_allegro_gl();
    install_keyboard();
    install_timer();
    install_mouse();
    watch_keyboard_and_mouse();
    test_context().read_input = read_keyboard_and_mouse;
    allegro_gl_clear_settings();
    allegro_gl_set(AGL_COLOR_DEPTH, 32);
    allegro_gl_set(AGL_Z_DEPTH, 16);
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    // Suggested settings are wishes, not requirements, so a display that lacks this exact format
    // can still give a window.
    allegro_gl_set(AGL_SUGGEST, AGL_COLOR_DEPTH | AGL_Z_DEPTH | AGL_DOUBLEBUFFER | AGL_WINDOWED);
    set_color_depth(32);
    set_window_title(GAME_NAME);
    if (set_gfx_mode(GFX_OPENGL_WINDOWED, width, height, 0, 0) != 0)
        throw std::runtime_error(std::string("cannot open the test window: ") + allegro_error);
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    glutInit(&argc, argv);
    setup(test_context());
    // Has to follow set_gfx_mode, because OpenGL calls need a current context.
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
    Datafiles &data = test_context().data;
    if (data.texture)
        return;
    data.texture = load_one("texture.dat");
    data.images = load_one("images.dat");
    data.fonts = load_one("fonts.dat");
    data.sounds = load_one("sounds.dat");
}

Rgb read_pixel(int x, int y, GLenum buffer)
{
    unsigned char rgb[3] = {0, 0, 0};
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL counts rows from the bottom: in a window 600 high, y = 0 reads row 599 and y = 599
    // reads row 0.
    glReadPixels(x, SCREEN_H - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return Rgb{rgb[0], rgb[1], rgb[2]};
}

std::string save_screenshot(const std::string &name, GLenum buffer)
{
    const int w = SCREEN_W, h = SCREEN_H;
    // Four bytes a pixel, so 800 x 600 takes 1,920,000; the cast makes the whole product size_t
    // rather than int.
    std::vector<uint8_t> bottom_up(static_cast<size_t>(w) * h * 4);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());

    // OpenGL hands the rows from the bottom, the PNG wants them from the top; the window
    // has no transparency, so every pixel is opaque whatever the buffer's alpha says.
    const size_t row_bytes = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> rgba;
    rgba.reserve(bottom_up.size());
    for (int row = h - 1; row >= 0; --row) {
        const auto from = bottom_up.begin() + static_cast<long>(row * row_bytes);
        rgba.insert(rgba.end(), from, from + static_cast<long>(row_bytes));
    }
    // Alpha is the last byte of each pixel: 3, 7, 11 and so on.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;

    // Fails when the folder is already there, which is fine, so the result is not checked.
    mkdir(TEST_ARTIFACT_DIR, 0755);
    const std::string path = std::string(TEST_ARTIFACT_DIR) + "/" + name + ".png";
    write_png(path, w, h, rgba);
    return path;
}

void set_starting_field(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam)
{
    player1.x = -15;
    player1.z = 10;
    player1.alpha = 30;
    player1.theta = 0;
    player1.power = 50;
    player2.x = 15;
    player2.z = 10;
    player2.alpha = 30;
    player2.theta = 180;
    player2.power = 50;
    terrain.wall_height = 5;
    cam.set_position(-20, 12, 39);
    cam.set_direction(0, -5, 10);
}
