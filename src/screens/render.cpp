// The fixed OpenGL state of the whole run, the projection, and the frame pieces all phases share.
#include "render.h"

#include "camera.h"
#include "cannon.h"
#include "controls_card.h"
#include "ground.h"

void setup(const Context &ctx)
{
    glClearColor(0.8f, 0.2f, 0.2f, 1.0f);

    const GLfloat fog_colour[] = {0.8f, 0.2f, 0.2f, 1.0f};
    glFogfv(GL_FOG_COLOR, fog_colour);
    glFogf(GL_FOG_DENSITY, 0.02f);
    glFogi(GL_FOG_MODE, GL_EXP);

    const GLfloat ambient[] = {0.7f, 0.7f, 0.7f, 1.0f};
    const GLfloat diffuse[] = {0.7f, 0.7f, 0.7f, 1.0f};
    const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    // w = 0: a directional light shining from up and to the left of the eye. The field
    // is 450 units across; a point light 50 units above the eye would light the near
    // squares brightly and the far ones at a grazing angle, while a directional light
    // gives the whole flat field one even shade in any one frame. It is positioned once,
    // here, under an identity modelview, so its direction is fixed to the eye, not to
    // the world: as the camera pitches, the light meets the field at another angle, and
    // the field's shade changes from frame to frame: brightest with the camera level,
    // darker the further it looks down.
    const GLfloat position[] = {-10.0f, 50.0f, 0.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, position);

    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 128.0f);

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glEnable(GL_DEPTH_TEST);
    if (ctx.texturing)
        glEnable(GL_TEXTURE_2D);
    glEnable(GL_FOG);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

void prepare_rendering()
{
    glViewport(0, 0, SCREEN_W, SCREEN_H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float aspect = static_cast<float>(SCREEN_W) / static_cast<float>(SCREEN_H);
    gluPerspective(45.0, aspect, 1.0, 500.0);
}

namespace {

// Written on the first frame that shows it, kept until the graphics mode closes.
BITMAP *controls_card = nullptr;

} // namespace

void draw_controls_card(const Context &ctx)
{
    if (!controls_card)
        controls_card = make_controls_card(font_of(ctx, FNT_RESULT_LARGE), font_of(ctx, FNT_MENU_SMALL));
    begin_2d();
    draw_layout_sprite(controls_card, ANCHOR_CENTRE, (LAYOUT_W - controls_card->w) / 2,
                       (LAYOUT_H - controls_card->h) / 2);
    end_2d();
}

void release_controls_card()
{
    if (controls_card)
        destroy_bitmap(controls_card);
    controls_card = nullptr;
}

void show_frame(Context &ctx)
{
    if (ctx.card.shown)
        draw_controls_card(ctx);
    allegro_gl_flip();
    ++ctx.frames_shown;
}

void draw_scene(const Cannon &player1, const Cannon &player2, const Ground &terrain,
                const Camera &cam, bool show_player1, bool show_player2)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cam.goto_position();
    terrain.draw();
    if (show_player1)
        player1.draw();
    if (show_player2)
        player2.draw();
}

void begin_2d()
{
    allegro_gl_set_allegro_mode();
    glBlendFunc(GL_ONE, GL_ZERO);
    // Allegro's primitives become OpenGL calls here; with texturing, lighting or fog
    // still on they would come out tinted or black.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
}

void end_2d()
{
    glPopAttrib();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    allegro_gl_unset_allegro_mode();
}

Layout current_layout()
{
    return layout_of(SCREEN_W, SCREEN_H);
}

namespace {

// Allegro's drawing on screen in Allegro mode becomes OpenGL geometry, so a model-view
// scale enlarges pictures and boxes alike; a sprite's texture is sampled at its nearest
// texel, so each picture pixel becomes a sharp square. Glyphs written on screen would not
// grow (they are drawn as raster bitmaps): the 2D screens write their texts into
// pictures first.
void begin_scaled(int x, int y)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
    const float scale = static_cast<float>(current_layout().scale);
    glScalef(scale, scale, 1.0f);
}

void end_scaled()
{
    glPopMatrix();
}

// Drawn once into a picture of its own, so that it scales like every other picture.
BITMAP *pointer_picture = nullptr;

BITMAP *pointer_sprite()
{
    if (pointer_picture)
        return pointer_picture;
    pointer_picture = create_bitmap(7, 7);
    clear_to_color(pointer_picture, bitmap_mask_color(pointer_picture));
    circle(pointer_picture, 3, 3, 3, makecol(0, 0, 0));
    circlefill(pointer_picture, 3, 3, 2, makecol(255, 255, 255));
    return pointer_picture;
}

} // namespace

void draw_sprite_2d(BITMAP *sprite, int x, int y)
{
    begin_scaled(x, y);
    draw_sprite(screen, sprite, 0, 0);
    end_scaled();
    glDisable(GL_TEXTURE_2D);
}

void draw_layout_sprite(BITMAP *sprite, anchor held_on, int x, int y)
{
    const ScreenPoint at = to_screen(current_layout(), held_on, x, y);
    draw_sprite_2d(sprite, at.x, at.y);
}

void write_layout_text(const FONT *font, const char *text, anchor held_on, int x, int y,
                       int colour, int background)
{
    const int width = text_length(font, text);
    BITMAP *const words = create_bitmap(width, text_height(font));
    clear_to_color(words, bitmap_mask_color(words));
    textout_ex(words, font, text, 0, 0, colour, background);
    // Where Allegro's own centred text starts.
    draw_layout_sprite(words, held_on, x - width / 2, y);
    destroy_bitmap(words);
}

void layout_rectfill(anchor held_on, int x1, int y1, int x2, int y2, int colour)
{
    const ScreenPoint at = to_screen(current_layout(), held_on, 0, 0);
    begin_scaled(at.x, at.y);
    // AllegroGL fills up to the far corner's pixel edge, not past it: one more makes the
    // far corner's pixel part of the box, as Allegro's rectfill means it.
    rectfill(screen, x1, y1, x2 + 1, y2 + 1, colour);
    end_scaled();
}

void layout_rect(anchor held_on, int x1, int y1, int x2, int y2, int colour)
{
    layout_rectfill(held_on, x1, y1, x2, y1, colour);
    layout_rectfill(held_on, x1, y2, x2, y2, colour);
    layout_rectfill(held_on, x1, y1, x1, y2, colour);
    layout_rectfill(held_on, x2, y1, x2, y2, colour);
}

void draw_pointer(int x, int y)
{
    // The pointer goes over whatever was drawn last, a sprite's texture included.
    glDisable(GL_TEXTURE_2D);
    const int half = 3 * current_layout().scale;
    draw_sprite_2d(pointer_sprite(), x - half, y - half);
}

void release_pointer()
{
    if (pointer_picture)
        destroy_bitmap(pointer_picture);
    pointer_picture = nullptr;
}
