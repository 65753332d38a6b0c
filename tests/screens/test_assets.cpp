// The check every datafile passes at start-up: exactly the objects the game addresses,
// each of the type it is used as.
#include <gtest/gtest.h>

#include "assets.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Only the address matters: it gives each entry a non-null dat, so a refusal in the layout table
// comes from the number or the types of the objects.
int dummy;

// A datafile as load_datafile hands it over: the objects, then the DAT_END entry.
std::vector<DATAFILE> datafile_of(const std::vector<int> &types)
{
    std::vector<DATAFILE> data;
    for (int type : types)
        data.push_back(DATAFILE{&dummy, type, 1, nullptr});
    // The array carries no length of its own, so this entry marks where it ends. Four samples put
    // it where the sounds layout has its fifth object, and an empty list still yields one valid
    // entry to point at.
    data.push_back(DATAFILE{nullptr, DAT_END, 0, nullptr});
    return data;
}

} // namespace

TEST(DatafileCheck, AcceptsOnlyTheLayoutTheGameAddresses)
{
    struct Case {
        const char *what;
        const DatafileLayout &layout;
        std::vector<int> types;
        bool fits;
    };
    const int B = DAT_BITMAP, F = DAT_FONT, S = DAT_SAMPLE;
    const Case cases[] = {
        {"textures", TEXTURE_LAYOUT, {B, B}, true},
        {"images", IMAGES_LAYOUT, {B, B, B, B, B}, true},
        {"images: object 0 is never used", IMAGES_LAYOUT, {S, B, B, B, B}, true},
        {"fonts", FONTS_LAYOUT, {F, F, F, F}, true},
        {"sounds", SOUNDS_LAYOUT, {S, S, S, S, S}, true},
        {"one object short", SOUNDS_LAYOUT, {S, S, S, S}, false},
        {"one object too many", TEXTURE_LAYOUT, {B, B, B}, false},
        {"empty", FONTS_LAYOUT, {}, false},
        {"a font where a picture is drawn", IMAGES_LAYOUT, {B, B, B, B, F}, false},
        {"a picture where a sample is played", SOUNDS_LAYOUT, {S, S, S, B, S}, false},
        {"the other file's objects", TEXTURE_LAYOUT, {F, F}, false},
    };
    for (const Case &c : cases) {
        std::vector<DATAFILE> data = datafile_of(c.types);
        EXPECT_EQ(datafile_fits(data.data(), c.layout), c.fits) << c.what;
    }
}

TEST(DatafileCheck, RefusesAnObjectWithoutData)
{
    std::vector<DATAFILE> data = datafile_of({DAT_BITMAP, DAT_BITMAP});
    // Count and types stay those of the accepted textures case, which leaves the null pointer as
    // the only ground for refusal.
    data[1].dat = nullptr;
    EXPECT_FALSE(datafile_fits(data.data(), TEXTURE_LAYOUT));
}

namespace {

// Appends the low 32 bits with the highest byte first, the order Allegro reads them in: 6 becomes
// 00 00 00 06.
void put_long(std::string &out, long v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xff);
}

// An uncompressed datafile as dat writes it: a picture with a name, and an empty font.
std::string small_datafile()
{
    std::string file = "slh.";
    put_long(file, DAT_MAGIC);
    // Counts the objects only; the name property that follows is not one of them.
    put_long(file, 2);
    put_long(file, DAT_PROPERTY);
    put_long(file, DAT_NAME);
    put_long(file, 4);
    file += "MENU";
    put_long(file, DAT_BITMAP);
    // The size is written twice, as stored and as unpacked; the two are equal because the object
    // is not compressed.
    put_long(file, 6);
    put_long(file, 6);
    file += "pixels";
    put_long(file, DAT_FONT);
    // With no data after it, the file ends inside this header: its last byte, the 58th, belongs to
    // a size field.
    put_long(file, 0);
    put_long(file, 0);
    return file;
}

class DatafileOnDisk : public ::testing::Test {
protected:
    // Allegro's file reading needs the library up; SYSTEM_NONE needs no display.
    static void SetUpTestSuite() { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0); }

    void SetUp() override
    {
        // A writable array, because mkstemp puts the name it chose in place of the X's.
        char name[] = "/tmp/rovodoruvo-datafile-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
    }
    void TearDown() override { std::remove(path.c_str()); }
    void write(const std::string &bytes)
    {
        // Opening with "wb" empties the file first, so a short cut keeps no tail of the longer
        // contents written before it.
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string path;
};

} // namespace

TEST_F(DatafileOnDisk, AFileCutShortAnywhereIsIncomplete)
{
    const std::string whole = small_datafile();
    write(whole);
    // The whole file has to pass first, or the refusals below would prove nothing about the cuts.
    EXPECT_TRUE(datafile_complete(path.c_str()));
    for (size_t length = 0; length < whole.size(); ++length) {
        write(whole.substr(0, length));
        EXPECT_FALSE(datafile_complete(path.c_str())) << "cut after " << length << " bytes";
    }
}

TEST_F(DatafileOnDisk, ForeignFilesAreNotDatafiles)
{
    std::string other_magic = small_datafile();
    // Offset 4 is the first byte of DAT_MAGIC, just after the four-byte "slh."; the rest stays as
    // in the accepted file.
    other_magic[4] = 'X';
    write(other_magic);
    EXPECT_FALSE(datafile_complete(path.c_str()));
    write("[FULLSCREEEN] 1\n[SCREENWIDTH] 800\n");
    EXPECT_FALSE(datafile_complete(path.c_str()));
    EXPECT_FALSE(datafile_complete("/nonexistent/texture.dat"));
}
