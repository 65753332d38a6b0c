// The four datafiles: loading them, checking them, releasing them.
#pragma once

#include "globals.h"

#include <vector>

// What the game expects of one datafile: its name in the data folder and the type of
// each object by index (0 where the game does not use the object).
struct DatafileLayout {
    const char *name;
    std::vector<int> types;
};

extern const DatafileLayout TEXTURE_LAYOUT, IMAGES_LAYOUT, FONTS_LAYOUT, SOUNDS_LAYOUT;

// True when a loaded datafile holds exactly the layout's objects, each used one of its
// type and with data behind it.
bool datafile_fits(const DATAFILE *data, const DatafileLayout &layout);

// True when every object a datafile announces is there in full. Allegro's loader does
// not check this, and a datafile cut short makes it call through a null pointer.
bool datafile_complete(const char *path);

// Loads data/texture.dat, images.dat, fonts.dat and sounds.dat, in that order. A missing
// file throws init_error with the game's "Couldn't find file" message; a file that cannot
// be read or holds the wrong objects throws one that says so. Those loaded before a
// failure stay in data, for unload_game_datafiles.
void load_game_datafiles(Datafiles &data);

// Unloads the datafiles loaded, in the order they were loaded.
void unload_game_datafiles(Datafiles &data);
