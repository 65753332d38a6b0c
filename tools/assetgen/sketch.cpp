// Cannons, wall, shell path and burst for the pictures.
#include "sketch.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Draws with Allegro's filled shapes, taking positions and lengths in scene units and turning them
// into pixels through px, so the same scene fits a canvas of another size. The painters keep
// nothing between calls except what is on the bitmap. Later shapes cover earlier ones, so the
// order of drawing matters, within a painter as well as between them.
int Sketch::px(float u) const
{
    return static_cast<int>(std::lround(u * size));
}

int Sketch::colour(Colour c) const
{
    return makecol32(int(c.r), int(c.g), int(c.b));
}

void paint_cannon(const Sketch &s, float x, float y, float angle, bool facing_right, Colour body, float scale)
{
    const float dir = facing_right ? 1.0f : -1.0f;
    const float length = 0.17f * scale, half = 0.028f * scale;
    // u points along the barrel and n is u turned by a quarter, both of length 1. The sine is
    // negated because y grows downwards.
    const float ux = std::cos(angle) * dir, uy = -std::sin(angle);
    const float nx = -uy, ny = ux;
    // The barrel begins behind the hub; at scale 1 its rear corners lie about 0.049 from it, so
    // the wheel of radius 0.055 drawn later hides them.
    const float bx = x - ux * 0.04f * scale, by = y - uy * 0.04f * scale;
    int points[8] = {
        s.px(bx + nx * half), s.px(by + ny * half),
        s.px(bx + ux * length + nx * half * 0.8f), s.px(by + uy * length + ny * half * 0.8f),
        s.px(bx + ux * length - nx * half * 0.8f), s.px(by + uy * length - ny * half * 0.8f),
        s.px(bx - nx * half), s.px(by - ny * half)};
    const Colour iron = {52, 40, 30};
    // the trail: a wedge from the hub back to the ground behind the wheel
    const float back = x - dir * 0.14f * scale;
    const int trail[8] = {s.px(x), s.px(y - 0.025f * scale), s.px(back), s.px(y + 0.035f * scale),
                          s.px(back), s.px(y + 0.055f * scale), s.px(x), s.px(y + 0.03f * scale)};
    polygon(s.bmp, 4, trail, s.colour(scaled(body, 0.55f)));
    polygon(s.bmp, 4, points, s.colour(body));
    // a light stripe along the barrel's upper side gives it roundness
    line(s.bmp, s.px(bx + nx * half * 0.5f), s.px(by + ny * half * 0.5f),
         s.px(bx + ux * length * 0.95f + nx * half * 0.4f), s.px(by + uy * length * 0.95f + ny * half * 0.4f),
         s.colour(scaled(body, 1.45f)));
    circlefill(s.bmp, s.px(x), s.px(y), s.px(0.055f * scale), s.colour(iron));
    circlefill(s.bmp, s.px(x), s.px(y), s.px(0.035f * scale), s.colour(scaled(body, 1.25f)));
    circlefill(s.bmp, s.px(x), s.px(y), s.px(0.012f * scale), s.colour(iron));
}

void paint_brick_wall(const Sketch &s, float x1, float x2, float top, float bottom, float course)
{
    rectfill(s.bmp, s.px(x1), s.px(top), s.px(x2), s.px(bottom), s.colour({150, 68, 46}));
    const int mortar = s.colour({190, 180, 165});
    const int joint = std::max(1, s.px(course * 0.15f));
    int row = 0;
    // course must be above 0 or the loop would not end.
    for (float y = top; y < bottom; y += course, ++row) {
        rectfill(s.bmp, s.px(x1), s.px(y), s.px(x2), s.px(y) + joint - 1, mortar);
        // Each course has one upright joint, alternating so that joints do not line up: from 0.4
        // to 0.6 it stands at 0.45 in even rows and 0.5 in odd ones.
        const float x = (row % 2) ? x1 + (x2 - x1) * 0.5f : x1 + (x2 - x1) * 0.25f;
        rectfill(s.bmp, s.px(x), s.px(y), s.px(x) + joint - 1, s.px(std::min(y + course, bottom)), mortar);
    }
}

void paint_dotted_arc(const Sketch &s, float x0, float y0, float x1, float y1, float peak,
                      int dots, float dot_radius, Colour colour)
{
    // a parabola through both ends whose middle rises to peak
    const float lift = 4.0f * ((y0 + y1) * 0.5f - peak);
    // Both ends are left out, so dots = 10 draws nine circles.
    for (int i = 1; i < dots; ++i) {
        const float t = float(i) / float(dots);
        const float x = x0 + (x1 - x0) * t;
        // At t = 0.5 the curve meets peak: ends at 0.8 and a peak of 0.3 give a lift of 2, and 0.8
        // - 2 * 0.25 = 0.3.
        const float y = y0 + (y1 - y0) * t - lift * t * (1.0f - t);
        circlefill(s.bmp, s.px(x), s.px(y), s.px(dot_radius), s.colour(colour));
    }
}

void paint_burst(const Sketch &s, float x, float y, float scale)
{
    const int spikes = 9;
    std::vector<int> points;
    for (int i = 0; i < spikes * 2; ++i) {
        // Even points lie on the outer radius and odd ones on the inner, 20 degrees apart, so 18
        // points close the star.
        const float r = ((i % 2) ? 0.045f : 0.10f) * scale;
        const float a = 3.14159265f * float(i) / float(spikes);
        points.push_back(s.px(x + r * std::cos(a)));
        points.push_back(s.px(y + r * std::sin(a)));
    }
    polygon(s.bmp, spikes * 2, points.data(), s.colour({240, 120, 30}));
    circlefill(s.bmp, s.px(x), s.px(y), s.px(0.04f * scale), s.colour({255, 214, 80}));
}
