// The field of textured squares at ground level and the wall of random height
// between the two cannons.
#include "ground.h"

namespace {

const GLfloat GROUND_Y = -5.0f;        // the ground plane; the cannons' centres stand on it
const int GROUND_SQUARES = 18;         // squares along each side of the field

// The wall stands where the shot meets it: its box runs from x = -1.5 to 1.5, so a
// ball that flies past the drawn wall is a ball that missed it, and one that bursts
// against it bursts on a face the players can see.
const GLfloat WALL_LEFT = -WALL_THICK / 2;
const GLfloat WALL_RIGHT = WALL_THICK / 2;
const GLfloat WALL_FAR = 2 * WALL_WIDTH;
const GLfloat WALL_NEAR = 0.0f;

void textured_vertex(GLfloat s, GLfloat t, GLfloat x, GLfloat y, GLfloat z)
{
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

}

Ground::Ground(const Context &ctx)
{
    allegro_gl_set_texture_format(GL_RGB8);
    allegro_gl_use_mipmapping(ctx.mipmapping);
    texture = allegro_gl_make_texture(datafile_object<BITMAP>(ctx.data.texture, TEX_GROUND));
    walltexture = allegro_gl_make_texture(datafile_object<BITMAP>(ctx.data.texture, TEX_WALL));

    wall_list = glGenLists(1);
    new_wall(draw_wall_height(ctx.rand));

    ground_list = glGenLists(1);
    glNewList(ground_list, GL_COMPILE);
    // Recorded here, the switch also governs the wall, whose list runs right after.
    if (ctx.texturing)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glColor3f(0.0f, 1.0f, 0.0f);
    // The field faces straight up. Without its own normal it would be lit with
    // whatever normal the last thing drawn left behind (a cannon's dome, the
    // wall's top), and its shade would change with the frame's contents.
    glNormal3f(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < GROUND_SQUARES; ++i) {
        for (int j = 0; j < GROUND_SQUARES; ++j) {
            const GLfloat x0 = i * GROUND_SQUARE_WIDTH - GROUND_WIDTH;
            const GLfloat z0 = GROUND_WIDTH - j * GROUND_SQUARE_WIDTH;
            const GLfloat x1 = x0 + GROUND_SQUARE_WIDTH;
            const GLfloat z1 = z0 - GROUND_SQUARE_WIDTH;
            // Counter-clockwise seen from above, so the square's front faces the sky.
            // Starting at the (x0, z1) corner puts the diagonal the driver splits it
            // along across the players' view rather than along it: the same picture,
            // with triangles that are cheaper to fill.
            textured_vertex(0, 0, x0, GROUND_Y, z1);
            textured_vertex(0, 1, x0, GROUND_Y, z0);
            textured_vertex(1, 1, x1, GROUND_Y, z0);
            textured_vertex(1, 0, x1, GROUND_Y, z1);
        }
    }
    glEnd();
    glEndList();
}

Ground::~Ground()
{
    glDeleteLists(ground_list, 1);
    glDeleteLists(wall_list, 1);
}

void Ground::new_wall(GLfloat height)
{
    wall_height = height;
    const GLfloat top = wall_height + GROUND_Y;
    const GLfloat l = WALL_LEFT, r = WALL_RIGHT, n = WALL_NEAR, f = WALL_FAR, b = GROUND_Y;

    // Every face runs counter-clockwise seen from outside with its normal pointing
    // out, so culling drops the inner sides and each face is lit from its own side.
    glNewList(wall_list, GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, walltexture);
    glBegin(GL_QUADS);
    glColor3f(1.0f, 0.7f, 0.4f);

    glNormal3f(0, 0, 1);    // the far end
    textured_vertex(0, 0, l, b, f);
    textured_vertex(1, 0, r, b, f);
    textured_vertex(1, 1, r, top, f);
    textured_vertex(0, 1, l, top, f);

    glNormal3f(0, 0, -1);   // the near end
    textured_vertex(0, 1, l, top, n);
    textured_vertex(1, 1, r, top, n);
    textured_vertex(1, 0, r, b, n);
    textured_vertex(0, 0, l, b, n);

    glNormal3f(1, 0, 0);    // the side facing player 2
    textured_vertex(0, 1, r, top, f);
    textured_vertex(0, 0, r, b, f);
    textured_vertex(1, 0, r, b, n);
    textured_vertex(1, 1, r, top, n);

    glNormal3f(-1, 0, 0);   // the side facing player 1
    textured_vertex(0, 1, l, top, f);
    textured_vertex(1, 1, l, top, n);
    textured_vertex(1, 0, l, b, n);
    textured_vertex(0, 0, l, b, f);

    glNormal3f(0, 1, 0);    // the top
    textured_vertex(0, 1, r, top, f);
    textured_vertex(1, 1, r, top, n);
    textured_vertex(1, 0, l, top, n);
    textured_vertex(0, 0, l, top, f);

    glEnd();
    glEndList();
}

void Ground::draw() const
{
    glCallList(ground_list);
    glCallList(wall_list);
}
