// Makes every asset of the game: textures, pictures, font grids and sounds as files
// in a staging folder, one subfolder per datafile (the packing step turns each file
// into the object of the same name), and the program's icon in each size asked for,
// as STAGING_FOLDER/icon-SIZE.png.
//
//     make_assets STAGING_FOLDER ICON_SIZE...
#include "assets.h"

#include "canvas.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

static void make_folder(const std::string &path)
{
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make folder " + path);
}

static void write_picture(const std::string &path, BITMAP *bmp)
{
    save_picture(bmp, path);
    destroy_bitmap(bmp);
}

// Font grids are 8-bit pictures: index 0 background, 1 ink, 255 cell frames.
static void write_font_grid(const std::string &path, BITMAP *grid)
{
    PALETTE palette;
    for (int i = 0; i < PAL_SIZE; ++i)
        palette[i] = RGB{0, 0, 0, 0};
    palette[1] = RGB{63, 63, 63, 0};
    palette[255] = RGB{63, 63, 0, 0};
    if (save_bitmap(path.c_str(), grid, palette) != 0)
        throw std::runtime_error("cannot write " + path);
    destroy_bitmap(grid);
}

// An icon's side in pixels, as the build names it on the command line.
static int icon_size(const std::string &word)
{
    const bool digits = !word.empty() && word.size() <= 3 &&
                        word.find_first_not_of("0123456789") == std::string::npos;
    const int size = digits ? std::stoi(word) : 0;
    if (size < 16 || size > 512)
        throw std::runtime_error("not an icon size: " + word);
    return size;
}

static void make_textures(const std::string &folder)
{
    make_folder(folder);
    write_picture(folder + "/GROUND.bmp", make_ground_texture());
    write_picture(folder + "/WALL.bmp", make_wall_texture());
}

static void make_images(const std::string &folder)
{
    make_folder(folder);
    write_picture(folder + "/BLANK.bmp", make_blank_picture());
    write_picture(folder + "/MENU.bmp", make_menu_picture());
    write_picture(folder + "/PANEL1.bmp", make_panel(1));
    write_picture(folder + "/PANEL2.bmp", make_panel(2));
    write_picture(folder + "/TITLE_LOGO.bmp", make_logo(112));
}

static void make_fonts(const std::string &folder)
{
    make_folder(folder);
    write_font_grid(folder + "/MENU_SMALL.bmp", make_menu_small_font());
    write_font_grid(folder + "/PANEL_DIGITS.bmp", make_panel_digits_font());
    write_font_grid(folder + "/RESULT_LARGE.bmp", make_result_large_font());
    write_font_grid(folder + "/SETTING_LABEL.bmp", make_setting_label_font());
}

static void make_sounds(const std::string &folder)
{
    make_folder(folder);
    write_crump(folder + "/CRUMP.wav");
    write_destroy(folder + "/DESTROY.wav");
    write_fire(folder + "/FIRE.wav");
    write_gears(folder + "/GEARS.wav");
    write_hover(folder + "/HOVER.wav");
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s STAGING_FOLDER ICON_SIZE...\n", argv[0]);
        return 2;
    }
    // No display is needed: the pictures are painted in memory.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "cannot start Allegro\n");
        return 1;
    }
    set_color_depth(32);
    set_color_conversion(COLORCONV_NONE);
    try {
        const std::string staging = argv[1];
        make_folder(staging);
        make_textures(staging + "/texture");
        make_images(staging + "/images");
        make_fonts(staging + "/fonts");
        make_sounds(staging + "/sounds");
        for (int i = 2; i < argc; ++i)
            write_icon(staging + "/icon-" + argv[i] + ".png", icon_size(argv[i]));
    } catch (const std::exception &e) {
        fprintf(stderr, "make_assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
END_OF_MAIN()
