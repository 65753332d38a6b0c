// The four datafiles: loading them, checking them, releasing them.
#include "assets.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <unistd.h>

const DatafileLayout TEXTURE_LAYOUT = {"texture.dat", {DAT_BITMAP, DAT_BITMAP}};
// Object 0 of images.dat is not drawn anywhere.
const DatafileLayout IMAGES_LAYOUT = {"images.dat", {0, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP}};
const DatafileLayout FONTS_LAYOUT = {"fonts.dat", {DAT_FONT, DAT_FONT, DAT_FONT, DAT_FONT}};
const DatafileLayout SOUNDS_LAYOUT = {"sounds.dat",
                                      {DAT_SAMPLE, DAT_SAMPLE, DAT_SAMPLE, DAT_SAMPLE, DAT_SAMPLE}};

bool datafile_fits(const DATAFILE *data, const DatafileLayout &layout)
{
    const size_t count = layout.types.size();
    for (size_t i = 0; i < count; ++i) {
        if (data[i].type == DAT_END)
            return false;
        const int wanted = layout.types[i];
        if (wanted != 0 && (data[i].type != wanted || data[i].dat == nullptr))
            return false;
    }
    return data[count].type == DAT_END;
}

namespace {

// A big-endian 32-bit number, as datafiles store them; false at the end of the file.
bool read_long(PACKFILE *f, long &value)
{
    unsigned char b[4];
    if (pack_fread(b, 4, f) != 4)
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    return true;
}

bool skip(PACKFILE *f, long n)
{
    char buffer[4096];
    while (n > 0) {
        const long part = std::min<long>(n, sizeof buffer);
        if (pack_fread(buffer, part, f) != part)
            return false;
        n -= part;
    }
    return true;
}

// Walks the objects as load_datafile will: any properties, the type, then the object's
// chunk (its size in the file, its unpacked size, its bytes).
bool objects_complete(PACKFILE *f)
{
    long magic, count;
    if (!read_long(f, magic) || magic != DAT_MAGIC || !read_long(f, count) || count < 0)
        return false;
    for (long i = 0; i < count; ++i) {
        long type;
        if (!read_long(f, type))
            return false;
        while (type == DAT_PROPERTY) {
            long property, size;
            if (!read_long(f, property) || !read_long(f, size) || size < 0 || !skip(f, size) ||
                !read_long(f, type))
                return false;
        }
        long size, unpacked;
        if (!read_long(f, size) || !read_long(f, unpacked) || size < 0 || !skip(f, size))
            return false;
    }
    return true;
}

// Every object is addressed by its index, so a file from another build of the game, or
// a damaged one, would hand the game a font where it draws a picture: it is refused at
// start-up instead.
DATAFILE *load_checked(const DatafileLayout &layout)
{
    const std::string path = std::string("data/") + layout.name;
    if (access(path.c_str(), F_OK) != 0)
        throw init_error(std::string("Couldn't find file '") + layout.name +
                             "'. Make sure it's in your 'data' directory.",
                         "");
    DATAFILE *const data = datafile_complete(path.c_str()) ? load_datafile(path.c_str()) : nullptr;
    if (data && datafile_fits(data, layout))
        return data;
    if (data)
        unload_datafile(data);
    throw init_error(std::string("The file '") + layout.name +
                         "' in your 'data' directory is damaged or of the wrong version.",
                     "");
}

} // namespace

bool datafile_complete(const char *path)
{
    PACKFILE *const f = pack_fopen(path, F_READ_PACKED);
    if (!f)
        return false;
    const bool complete = objects_complete(f);
    pack_fclose(f);
    return complete;
}

void load_game_datafiles(Datafiles &data)
{
    data.texture = load_checked(TEXTURE_LAYOUT);
    data.images = load_checked(IMAGES_LAYOUT);
    data.fonts = load_checked(FONTS_LAYOUT);
    data.sounds = load_checked(SOUNDS_LAYOUT);
}

void unload_game_datafiles(Datafiles &data)
{
    DATAFILE **const all[] = {&data.texture, &data.images, &data.fonts, &data.sounds};
    for (DATAFILE **loaded : all) {
        if (*loaded)
            unload_datafile(*loaded);
        *loaded = nullptr;
    }
}
