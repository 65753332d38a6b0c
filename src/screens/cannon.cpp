// A player's cannon: a dome in the player's colour and a barrel in a darker shade,
// both recorded once and placed and aimed at every draw.
#include "cannon.h"

#include <GL/glut.h>

Cannon::Cannon(float _x, float _z, float _r, float _g, float _b)
    : Gun{_x, _z, 50, 0, 20, 0},
      r(_r), g(_g), b(_b), quadric(gluNewQuadric()),
      sphere_list(glGenLists(1)), cannon_list(glGenLists(1))
{
    glNewList(sphere_list, GL_COMPILE);
    glColor3f(r, g, b);
    glutSolidSphere(1.5, 30, 30);
    glEndList();

    // The barrel is an open tube: both its outside and its inside must show, so
    // culling is off while it is drawn and back on for the rest of the scene.
    glNewList(cannon_list, GL_COMPILE);
    glDisable(GL_CULL_FACE);
    glColor3f(r - 0.2f, g - 0.2f, b - 0.2f);
    gluCylinder(quadric, 0.3, 0.3, 3.5, 10, 10);
    glEnable(GL_CULL_FACE);
    glEndList();
}

Cannon::~Cannon()
{
    gluDeleteQuadric(quadric);
    glDeleteLists(sphere_list, 1);
    glDeleteLists(cannon_list, 1);
}

void Cannon::draw() const
{
    // The shot and the explosion are drawn after the cannons and come out untextured.
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glTranslatef(x, -5.0f, z);
    glCallList(sphere_list);
    // The barrel is recorded along +z; these turns point it at
    // (cos alpha cos theta, sin alpha, -cos alpha sin theta), where the shot flies.
    glRotatef(theta + 90.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(360.0f - alpha, 1.0f, 0.0f, 0.0f);
    glCallList(cannon_list);
    glPopMatrix();
}
