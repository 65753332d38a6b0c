// Between the screen's pixels and the aiming panel's own.
#include "panel.h"

ScreenPoint panel_pixel(const Layout &layout, int panel_h, int x, int y)
{
    const ScreenPoint at = to_layout(layout, PANEL_ANCHOR, x, y);
    // The panel's top row is layout row LAYOUT_H - panel_h, which becomes 0 here; a point above
    // the panel gets a negative y.
    return {at.x, at.y - (LAYOUT_H - panel_h)};
}

ScreenPoint panel_corner(const Layout &layout, int panel_h)
{
    return to_screen(layout, PANEL_ANCHOR, 0, LAYOUT_H - panel_h);
}

ScreenPoint panel_to_screen(const Layout &layout, int panel_h, int x, int y)
{
    const ScreenPoint corner = panel_corner(layout, panel_h);
    // Integer division: at scale 3 this is 1, the middle of three screen pixels; at scale 1 it is
    // 0.
    const int half = layout.scale / 2;
    return {corner.x + x * layout.scale + half, corner.y + y * layout.scale + half};
}
