// The datafiles our build makes, loaded as the game loads them: every object where
// the game looks for it, and the art, fonts and sounds carrying what the game's code
// assumes (labels inside the menu's hot areas, the panels' buttons and black number
// fields at their fixed pixels, mask colour where sprites must be see-through,
// textures that tile, sounds the game can play and loop). The last tests draw the
// menu and a panel as the game does and save screenshots of them.
// GoogleTest first: the X11 headers that come with AllegroGL define None as a macro.
#include <gtest/gtest.h>

#include "camera.h"
#include "cannon.h"
#include "gl_window.h"
#include "ground.h"
#include "menu.h"
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const Datafiles &data() { return test_context().data; }
BITMAP *image(int index) { return datafile_object<BITMAP>(data().images, index); }
BITMAP *texture(int index) { return datafile_object<BITMAP>(data().texture, index); }
FONT *font_at(int index) { return datafile_object<FONT>(data().fonts, index); }
SAMPLE *sample(int index) { return datafile_object<SAMPLE>(data().sounds, index); }

Rgb colour_at(BITMAP *bmp, int x, int y)
{
    const int p = getpixel(bmp, x, y);
    return Rgb{getr(p), getg(p), getb(p)};
}

bool same(const Rgb &a, const Rgb &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

bool is_mask(BITMAP *bmp, int x, int y) { return getpixel(bmp, x, y) == bitmap_mask_color(bmp); }

int brightness(const Rgb &c) { return (c.r + c.g + c.b) / 3; }

struct Area {
    int x1, y1, x2, y2;   // both corners included

    bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

class Assets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        open_test_window(800, 600);
        load_test_datafiles();
    }
};

// ---- Where the game finds each object ----------------------------------------------

struct DatafileCase {
    const char *name;
    const DATAFILE *data;
    std::vector<int> types;   // by index, as the game uses them
};

TEST_F(Assets, EachDatafileHoldsExactlyTheObjectsTheGameIndexes)
{
    const DatafileCase cases[] = {
        {"texture.dat", data().texture, {DAT_BITMAP, DAT_BITMAP}},
        {"images.dat", data().images, {DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP, DAT_BITMAP}},
        {"fonts.dat", data().fonts, {DAT_FONT, DAT_FONT, DAT_FONT, DAT_FONT}},
        {"sounds.dat", data().sounds, {DAT_SAMPLE, DAT_SAMPLE, DAT_SAMPLE, DAT_SAMPLE, DAT_SAMPLE}},
    };
    const int header_counts[] = {TEX_COUNT, IMG_COUNT, FNT_COUNT, SND_COUNT};
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].name);
        const DATAFILE *data = cases[c].data;
        int count = 0;
        while (data[count].type != DAT_END)
            ++count;
        EXPECT_EQ(count, header_counts[c]);
        ASSERT_EQ(count, static_cast<int>(cases[c].types.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(data[i].type, cases[c].types[i]) << "object " << i;
            EXPECT_NE(data[i].dat, nullptr) << "object " << i;
        }
    }
}

// ---- Textures ------------------------------------------------------------------------

// Mean colour difference between two rows (or columns) of a picture.
double line_difference(BITMAP *bmp, bool columns, int a, int b)
{
    const int length = columns ? bmp->h : bmp->w;
    double sum = 0.0;
    for (int i = 0; i < length; ++i) {
        const Rgb p = columns ? colour_at(bmp, a, i) : colour_at(bmp, i, a);
        const Rgb q = columns ? colour_at(bmp, b, i) : colour_at(bmp, i, b);
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
    return sum / length;
}

// How much the picture jumps where one copy meets the next, against how much it
// changes from one line to the next inside.
struct Seam {
    double across_edge, inside;
};

Seam seam(BITMAP *bmp, bool columns)
{
    const int size = columns ? bmp->w : bmp->h;
    double inside = 0.0;
    for (int i = 0; i + 1 < size; ++i)
        inside += line_difference(bmp, columns, i, i + 1);
    return {line_difference(bmp, columns, size - 1, 0), inside / (size - 1)};
}

bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

TEST_F(Assets, TexturesArePowerOfTwoSquaresWithStructureThatTileWithoutSeams)
{
    for (int index : {TEX_GROUND, TEX_WALL}) {
        SCOPED_TRACE(index == TEX_GROUND ? "ground" : "wall");
        BITMAP *bmp = texture(index);
        EXPECT_EQ(bmp->w, bmp->h);
        EXPECT_TRUE(power_of_two(bmp->w)) << bmp->w;
        EXPECT_GE(bmp->w, 64);
        for (bool columns : {true, false}) {
            const Seam s = seam(bmp, columns);
            EXPECT_GT(s.inside, 6.0) << "a flat texture";
            EXPECT_LE(s.across_edge, s.inside * 1.25) << (columns ? "left and right" : "top and bottom")
                                                      << " edges do not meet";
        }
    }
}

TEST_F(Assets, TheGroundIsGrassGreenAndTheWallBrickRed)
{
    auto average = [](BITMAP *bmp) {
        long r = 0, g = 0, b = 0;
        for (int y = 0; y < bmp->h; ++y)
            for (int x = 0; x < bmp->w; ++x) {
                const Rgb c = colour_at(bmp, x, y);
                r += c.r;
                g += c.g;
                b += c.b;
            }
        return Rgb{int(r / (bmp->w * bmp->h)), int(g / (bmp->w * bmp->h)), int(b / (bmp->w * bmp->h))};
    };
    const Rgb ground = average(texture(TEX_GROUND)), wall = average(texture(TEX_WALL));
    EXPECT_GT(ground.g, ground.r + 20);
    EXPECT_GT(ground.g, ground.b + 20);
    EXPECT_LT(wall.g, wall.r);
}

// ---- The menu picture and the logo ---------------------------------------------------

// Label text is the only near-white in the menu picture.
bool label_ink(const Rgb &c) { return c.r >= 200 && c.g >= 200 && c.b >= 200; }

// The fifth item's plate is bare in the picture: the game writes its words at run time.
TEST_F(Assets, MenuLabelsLieInsideTheirItemsHotAreasWithAPixelToSpare)
{
    BITMAP *menu = image(IMG_MENU);
    std::vector<Area> areas;
    for (const MenuItem &item : MENU_ITEMS)
        areas.push_back({item.hot_x1, item.hot_y1, item.hot_x2, item.hot_y2});
    for (const Area &a : areas)
        ASSERT_TRUE(a.x2 < menu->w && a.y2 < menu->h) << "hot area off the picture";

    std::vector<int> ink_in(areas.size(), 0);
    int stray = 0;
    for (int y = 0; y < menu->h; ++y)
        for (int x = 0; x < menu->w; ++x) {
            if (!label_ink(colour_at(menu, x, y)))
                continue;
            bool inside = false;
            for (size_t i = 0; i < areas.size(); ++i) {
                const Area inner = {areas[i].x1 + 1, areas[i].y1 + 1, areas[i].x2 - 1, areas[i].y2 - 1};
                if (inner.holds(x, y)) {
                    ++ink_in[i];
                    inside = true;
                }
            }
            if (!inside && stray++ < 5)
                ADD_FAILURE() << "label ink outside every item at (" << x << ", " << y << ")";
        }
    EXPECT_EQ(stray, 0);
    for (size_t i = 0; i < areas.size(); ++i) {
        if (static_cast<int>(i) == PLAYER2_ITEM)
            EXPECT_EQ(ink_in[i], 0) << "words painted on the item the game writes";
        else
            EXPECT_GE(ink_in[i], 30) << "no label in item " << i;
    }
}

// The tight box of the pixels at least as bright as a label's ink in an area of a picture.
Area ink_box(BITMAP *bmp, const Area &area)
{
    Area box = {area.x2, area.y2, area.x1 - 1, area.y1 - 1};
    for (int y = area.y1; y <= area.y2; ++y)
        for (int x = area.x1; x <= area.x2; ++x)
            if (label_ink(colour_at(bmp, x, y)))
                box = {std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x), std::max(box.y2, y)};
    return box;
}

TEST_F(Assets, ThePlayer2WordsFitTheirPlateInTheLabelsFaceAndSize)
{
    FONT *label = font_at(FNT_SETTING_LABEL);
    const MenuItem &item = MENU_ITEMS[PLAYER2_ITEM];
    // The plate's face less a pixel to spare all round.
    const int room_w = item.hot_x2 - item.hot_x1 - 3, room_h = item.hot_y2 - item.hot_y1 - 3;
    for (player2_choice choice : {PLAYER2_PERSON, PLAYER2_COMPUTER_EASY, PLAYER2_COMPUTER_HARD}) {
        EXPECT_LE(text_length(label, player2_label_text(choice)), room_w) << player2_label_text(choice);
        EXPECT_LE(text_height(label), room_h);
    }

    // "Exit" written in the font has the ink box of the picture's own Exit label, give or
    // take the smoothing of the painted one.
    const MenuItem &exit_item = MENU_ITEMS[3];
    const Area painted = ink_box(image(IMG_MENU), {exit_item.hot_x1, exit_item.hot_y1, exit_item.hot_x2, exit_item.hot_y2});
    BITMAP *bmp = create_bitmap(60, 30);
    clear_to_color(bmp, makecol(0, 0, 0));
    textout_ex(bmp, label, "Exit", 2, 2, makecol(255, 255, 255), -1);
    const Area written = ink_box(bmp, {0, 0, bmp->w - 1, bmp->h - 1});
    destroy_bitmap(bmp);
    EXPECT_NEAR(written.x2 - written.x1, painted.x2 - painted.x1, 2);
    EXPECT_NEAR(written.y2 - written.y1, painted.y2 - painted.y1, 2);
}

TEST_F(Assets, MenuPictureBlendsIntoTheBackgroundItsCornerGives)
{
    BITMAP *menu = image(IMG_MENU);
    const Rgb corner = colour_at(menu, 0, 0);
    EXPECT_FALSE(is_mask(menu, 0, 0)) << "the screen would be filled with the mask colour";
    EXPECT_LT(brightness(corner), 100) << "the grey version line must stand out on it";
    for (int i = 0; i < menu->w; ++i) {
        EXPECT_TRUE(same(colour_at(menu, i, 0), corner) && same(colour_at(menu, i, menu->h - 1), corner)) << i;
        EXPECT_TRUE(same(colour_at(menu, 0, i), corner) && same(colour_at(menu, menu->w - 1, i), corner)) << i;
    }
    EXPECT_FALSE(same(colour_at(menu, menu->w / 2, menu->h / 2), corner)) << "an empty picture";
}

TEST_F(Assets, LogoIsARoundBadgeThatStaysClearOfTheMenuPictureOnTheSmallestScreen)
{
    BITMAP *logo = image(IMG_TITLE_LOGO), *menu = image(IMG_MENU);
    for (int x : {0, logo->w - 1})
        for (int y : {0, logo->h - 1})
            EXPECT_TRUE(is_mask(logo, x, y)) << "corner " << x << ", " << y;
    EXPECT_FALSE(is_mask(logo, logo->w / 2, logo->h / 2));
    const int screen_w = 640, screen_h = 480;
    const bool apart_across = screen_w - logo->w >= screen_w / 2 - menu->w / 2 + menu->w;
    const bool apart_down = screen_h - logo->h >= screen_h / 2 - menu->h / 2 + menu->h;
    EXPECT_TRUE(apart_across || apart_down);
}

// ---- The aiming panels -----------------------------------------------------------------

const Area NUMBER_FIELDS[] = {{78, 38, 127, 65}, {78, 73, 127, 100}, {78, 108, 127, 135}};
const int BUTTON_ROWS[][2] = {{40, 46}, {55, 61}, {75, 81}, {90, 96}, {110, 116}, {125, 131}};
const int BUTTON_X1 = 130, BUTTON_X2 = 141;
const int SCORE_X = 100, SCORE_Y = 148;

struct PanelCase {
    int index;
    bool blue;   // player 1's panel is blue, player 2's red
};
const PanelCase PANELS[] = {{IMG_PANEL1, true}, {IMG_PANEL2, false}};

TEST_F(Assets, PanelsHaveBlackNumberFieldsWhereTheGameWritesTheNumbers)
{
    FONT *digits = font_at(FNT_PANEL_DIGITS);
    for (const PanelCase &p : PANELS) {
        SCOPED_TRACE(p.index);
        BITMAP *panel = image(p.index);
        ASSERT_GE(panel->w, BUTTON_X2 + 1);
        ASSERT_GE(panel->h, SCORE_Y + text_height(digits));
        int not_black = 0;
        for (const Area &f : NUMBER_FIELDS)
            for (int y = f.y1; y <= f.y2; ++y)
                for (int x = f.x1; x <= f.x2; ++x)
                    not_black += same(colour_at(panel, x, y), Rgb{0, 0, 0}) ? 0 : 1;
        EXPECT_EQ(not_black, 0);
        // The score is written with the default text mode's black background, so it
        // needs black room too, for up to two digits.
        const Area score = {SCORE_X, SCORE_Y, SCORE_X + text_length(digits, "10") - 1,
                            SCORE_Y + text_height(digits) - 1};
        for (int y = score.y1; y <= score.y2; ++y)
            for (int x = score.x1; x <= score.x2; ++x)
                EXPECT_TRUE(same(colour_at(panel, x, y), Rgb{0, 0, 0})) << "score room at " << x << ", " << y;
    }
}

TEST_F(Assets, PanelsHaveAVisibleButtonOnEveryButtonRow)
{
    for (const PanelCase &p : PANELS) {
        SCOPED_TRACE(p.index);
        BITMAP *panel = image(p.index);
        for (const auto &row : BUTTON_ROWS) {
            int lightest = 0, darkest = 255, masked = 0;
            for (int y = row[0]; y <= row[1]; ++y)
                for (int x = BUTTON_X1; x <= BUTTON_X2; ++x) {
                    masked += is_mask(panel, x, y) ? 1 : 0;
                    lightest = std::max(lightest, brightness(colour_at(panel, x, y)));
                    darkest = std::min(darkest, brightness(colour_at(panel, x, y)));
                }
            EXPECT_EQ(masked, 0) << "row " << row[0];
            EXPECT_GT(lightest - darkest, 120) << "no plus or minus to see on row " << row[0];
        }
    }
}

TEST_F(Assets, PanelsAreInTheirPlayersColoursWithSeeThroughCorners)
{
    for (const PanelCase &p : PANELS) {
        SCOPED_TRACE(p.index);
        BITMAP *panel = image(p.index);
        EXPECT_TRUE(is_mask(panel, panel->w - 1, 0)) << "top-right corner";
        EXPECT_TRUE(is_mask(panel, 0, 0)) << "top-left corner";
        long r = 0, b = 0;
        for (int y = 0; y < panel->h; ++y)
            for (int x = 0; x < panel->w; ++x)
                if (!is_mask(panel, x, y)) {
                    r += colour_at(panel, x, y).r;
                    b += colour_at(panel, x, y).b;
                }
        EXPECT_EQ(b > r, p.blue) << "red " << r << ", blue " << b;
    }
}

// ---- Fonts -----------------------------------------------------------------------------

TEST_F(Assets, FontsAreMonoFontsOfThePrintableCharactersDrawnInTheColourAsked)
{
    BITMAP *bmp = create_bitmap(400, 80);
    for (int index : {FNT_MENU_SMALL, FNT_PANEL_DIGITS, FNT_RESULT_LARGE, FNT_SETTING_LABEL}) {
        SCOPED_TRACE(index);
        FONT *f = font_at(index);
        EXPECT_EQ(get_font_ranges(f), 1);
        EXPECT_EQ(get_font_range_begin(f, -1), 32);
        EXPECT_EQ(get_font_range_end(f, -1), 126);
        clear_to_color(bmp, makecol(0, 0, 0));
        textprintf_ex(bmp, f, 0, 0, makecol(255, 0, 0), -1, "Player 2 -90.0");
        int red = 0, other = 0;
        for (int y = 0; y < bmp->h; ++y)
            for (int x = 0; x < bmp->w; ++x) {
                const Rgb c = colour_at(bmp, x, y);
                if (same(c, Rgb{255, 0, 0}))
                    ++red;
                else if (!same(c, Rgb{0, 0, 0}))
                    ++other;
            }
        EXPECT_GT(red, 40);
        EXPECT_EQ(other, 0) << "a font with colours of its own ignores the game's white";
    }
    destroy_bitmap(bmp);
}

TEST_F(Assets, PanelNumbersFitTheirFieldsAndTheFontsRankBySize)
{
    FONT *digits = font_at(FNT_PANEL_DIGITS);
    // Written at (79, 40) in a field from (78, 38) to (127, 65).
    for (const char *value : {"-90.0", "-88.8", "-89.9", "70.0", "90.0", "14.9"}) {
        EXPECT_LE(text_length(digits, value), 48) << value;
    }
    EXPECT_LE(text_height(digits), 26);
    EXPECT_GE(text_height(digits), 14) << "numbers too small to read";

    FONT *small = font_at(FNT_MENU_SMALL), *large = font_at(FNT_RESULT_LARGE);
    EXPECT_LE(text_height(small), 16);
    EXPECT_GE(text_height(large), 28);
    EXPECT_LE(text_height(large), 48);
    // The winner line, centred on a 640-wide screen, stays on it.
    EXPECT_LE(text_length(large, "PLAYER 2 WINS!"), 600);
}

// ---- Sounds ----------------------------------------------------------------------------

struct SoundCase {
    int index;
    const char *name;
    double min_seconds, max_seconds;
    bool loops;   // played through the looping adjust voice
};

const SoundCase SOUNDS[] = {
    {SND_CRUMP, "miss", 0.3, 2.0, false},     {SND_DESTROY, "hit", 1.0, 4.0, false},
    {SND_FIRE, "firing", 0.3, 2.5, false},    {SND_GEARS, "adjust", 0.5, 2.0, true},
    {SND_HOVER, "hover", 0.03, 0.3, false},
};

// Allegro keeps 16-bit samples unsigned: 0x8000 is silence.
int value_at(const SAMPLE *s, unsigned long i)
{
    return static_cast<int>(static_cast<const unsigned short *>(s->data)[i % s->len]) - 0x8000;
}

// The largest step from one sample to the next among count steps from sample from on,
// reading on past the end into the start as a looping voice does.
int steepest_step(const SAMPLE *s, unsigned long from, unsigned long count)
{
    int steepest = 0;
    for (unsigned long i = from; i < from + count; ++i)
        steepest = std::max(steepest, std::abs(value_at(s, i + 1) - value_at(s, i)));
    return steepest;
}

TEST_F(Assets, SoundsAreSixteenBitMonoOfSensibleLengthLoudnessAndEnds)
{
    for (const SoundCase &c : SOUNDS) {
        SCOPED_TRACE(c.name);
        const SAMPLE *s = sample(c.index);
        EXPECT_EQ(s->bits, 16);
        EXPECT_EQ(s->stereo, 0);
        const double seconds = static_cast<double>(s->len) / s->freq;
        EXPECT_GE(seconds, c.min_seconds);
        EXPECT_LE(seconds, c.max_seconds);
        int peak = 0;
        for (unsigned long i = 0; i < s->len; ++i)
            peak = std::max(peak, std::abs(value_at(s, i)));
        EXPECT_GE(peak, 32768 / 4) << "too quiet";
        EXPECT_LT(peak, 32767) << "clipped";
        const int first = value_at(s, 0), last = value_at(s, s->len - 1);
        if (c.loops) {
            // The voice goes on from the last sample to the first: that step must be
            // no steeper than the sound's own steps just before and after it, or the
            // loop clicks once a round.
            const int around = std::max(steepest_step(s, s->len - 33, 32), steepest_step(s, 0, 32));
            EXPECT_LE(std::abs(first - last), around) << "the loop jumps";
        } else {
            EXPECT_LE(std::abs(first), 300) << "starts with a click";
            EXPECT_LE(std::abs(last), 300) << "ends with a click";
        }
    }
}

// ---- On screen, drawn as the game draws them ---------------------------------------

TEST_F(Assets, MenuOnScreenShowsThePictureOverItsBackgroundAndTheLogoSeeThrough)
{
    BITMAP *menu = image(IMG_MENU), *logo = image(IMG_TITLE_LOGO);
    const int col = getpixel(menu, 0, 0);
    const int x_s = SCREEN_W / 2 - menu->w / 2, y_s = SCREEN_H / 2 - menu->h / 2;
    const MenuItem &hovered = MENU_ITEMS[2];

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    begin_2d();
    clear_bitmap(screen);
    rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, col);
    draw_sprite_2d(menu, x_s, y_s);
    draw_sprite_2d(logo, SCREEN_W - logo->w, SCREEN_H - logo->h);
    rect(screen, x_s + hovered.box_x1, y_s + hovered.box_y1, x_s + hovered.box_x2, y_s + hovered.box_y2,
         makecol(255, 255, 255));
    textprintf_right_ex(screen, font_at(FNT_MENU_SMALL), SCREEN_W - 2, 0, makecol(100, 100, 100), _textmode,
                        "Version %s", GAME_VERSION);
    end_2d();
    save_screenshot("assets_menu", GL_BACK);

    const Rgb background = colour_at(menu, 0, 0);
    EXPECT_TRUE(same(read_pixel(SCREEN_W - 1, SCREEN_H - 1, GL_BACK), background)) << "logo corner not see-through";
    EXPECT_TRUE(same(read_pixel(SCREEN_W - logo->w / 2, SCREEN_H - logo->h / 2, GL_BACK),
                     colour_at(logo, logo->w / 2, logo->h / 2)));
    const MenuItem &single = MENU_ITEMS[0];
    const int cx = (single.hot_x1 + single.hot_x2) / 2, cy = (single.hot_y1 + single.hot_y2) / 2;
    EXPECT_TRUE(same(read_pixel(x_s + cx, y_s + cy, GL_BACK), colour_at(menu, cx, cy)));
    EXPECT_TRUE(same(read_pixel(x_s + hovered.box_x1, y_s + hovered.box_y1 + 5, GL_BACK), (Rgb{255, 255, 255})));
    show_frame(test_context());
}

TEST_F(Assets, PanelOnScreenShowsTheSceneThroughItsCornerAndWhiteNumbersInItsFields)
{
    Ground terrain(test_context());
    Cannon player1(-15.0f, 10.0f, P1R, P1G, P1B), player2(15.0f, 10.0f, P2R, P2G, P2B);
    player1.alpha = player2.alpha = 30.0f;
    player2.theta = 180.0f;
    Camera cam;
    cam.set_position(-20.0f, 12.0f, 40.0f);
    cam.set_direction(0.0f, -5.0f, 10.0f);

    BITMAP *panel = create_bitmap(image(IMG_PANEL1)->w, image(IMG_PANEL1)->h);
    blit(image(IMG_PANEL1), panel, 0, 0, 0, 0, panel->w, panel->h);
    FONT *digits = font_at(FNT_PANEL_DIGITS);
    const int white = makecol(255, 255, 255);
    for (const Area &f : NUMBER_FIELDS)
        rectfill(panel, f.x1, f.y1, f.x2, f.y2, makecol(0, 0, 0));
    textprintf_ex(panel, digits, 79, 40, white, _textmode, "%.1f", 70.0);
    textprintf_ex(panel, digits, 79, 75, white, _textmode, "%.1f", 88.8);
    textprintf_ex(panel, digits, 79, 110, white, _textmode, "%.1f", -90.0);
    textprintf_ex(panel, digits, SCORE_X, SCORE_Y, white, _textmode, "%d", 2);

    draw_scene(player1, player2, terrain, cam);
    const int top = SCREEN_H - panel->h;
    const Rgb scene_at_corner = read_pixel(panel->w - 1, top, GL_BACK);
    begin_2d();
    draw_sprite_2d(panel, 0, top);
    end_2d();
    save_screenshot("assets_panel", GL_BACK);

    EXPECT_TRUE(same(read_pixel(panel->w - 1, top, GL_BACK), scene_at_corner)) << "panel corner not see-through";
    EXPECT_TRUE(same(read_pixel(BUTTON_X1 + 1, top + 43, GL_BACK), colour_at(panel, BUTTON_X1 + 1, 43)));
    // The numbers show in white inside their fields.
    for (const Area &f : NUMBER_FIELDS) {
        int inside = 0;
        for (int y = f.y1; y <= f.y2; ++y)
            for (int x = f.x1; x <= f.x2; ++x)
                inside += same(read_pixel(x, top + y, GL_BACK), Rgb{255, 255, 255}) ? 1 : 0;
        EXPECT_GT(inside, 20) << "field at row " << f.y1;
    }
    show_frame(test_context());
    destroy_bitmap(panel);
}

} // namespace
