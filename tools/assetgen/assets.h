// The game's generated assets: each function paints or synthesises one kind of
// object and writes it where the packing step picks it up.
#pragma once

#include <allegro.h>

#include <string>

// Textures for the field and the wall (texture.dat): power-of-two squares that tile.
BITMAP *make_ground_texture();
BITMAP *make_wall_texture();

// Pictures of images.dat.
BITMAP *make_blank_picture();
BITMAP *make_menu_picture();
BITMAP *make_panel(int player);     // 1 or 2
BITMAP *make_logo(int size);        // size x size, mask colour outside the badge

// The menu labels' face and the one size at which every label fits its item.
extern const char *const MENU_LABEL_FACE;
int menu_label_size();

// Fonts of fonts.dat, as glyph grids.
BITMAP *make_menu_small_font();
BITMAP *make_panel_digits_font();
BITMAP *make_result_large_font();
BITMAP *make_setting_label_font();

// Sounds of sounds.dat, written as 16-bit mono WAV files.
void write_crump(const std::string &path);
void write_destroy(const std::string &path);
void write_fire(const std::string &path);
void write_gears(const std::string &path);
void write_hover(const std::string &path);

// The program's icon: the logo as an RGBA PNG, transparent where the logo is masked.
void write_icon(const std::string &path, int size);
