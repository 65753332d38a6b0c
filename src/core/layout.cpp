// The 2D screens' whole-number scale and their anchors.
#include "layout.h"

#include <algorithm>

int layout_scale(int width, int height)
{
    return std::max(1, std::min(width / LAYOUT_W, height / LAYOUT_H));
}

Layout layout_of(int width, int height)
{
    return {width, height, layout_scale(width, height)};
}

namespace {

// Every anchor maps layout to screen by the same scale from its own origin: the screen
// point where layout (0, 0) lands.
ScreenPoint origin(const Layout &layout, anchor held_on)
{
    const int spare_x = layout.width - LAYOUT_W * layout.scale;
    const int spare_y = layout.height - LAYOUT_H * layout.scale;
    switch (held_on) {
    case ANCHOR_TOP_RIGHT:
        return {spare_x, 0};
    case ANCHOR_BOTTOM_LEFT:
        return {0, spare_y};
    case ANCHOR_BOTTOM_RIGHT:
        return {spare_x, spare_y};
    case ANCHOR_LEFT:
        return {0, spare_y / 2};
    case ANCHOR_RIGHT:
        return {spare_x, spare_y / 2};
    case ANCHOR_CENTRE:
        return {spare_x / 2, spare_y / 2};
    default:
        return {0, 0};
    }
}

// Rounds towards minus infinity: a pointer left of or above the origin is on the layout
// pixel before 0, not on 0.
int floor_div(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

ScreenPoint to_screen(const Layout &layout, anchor held_on, int x, int y)
{
    const ScreenPoint o = origin(layout, held_on);
    return {o.x + x * layout.scale, o.y + y * layout.scale};
}

ScreenPoint to_layout(const Layout &layout, anchor held_on, int x, int y)
{
    const ScreenPoint o = origin(layout, held_on);
    return {floor_div(x - o.x, layout.scale), floor_div(y - o.y, layout.scale)};
}

int layout_gap(const Layout &layout, anchor left_held, int left_x, anchor right_held, int right_x)
{
    const int screen_gap = to_screen(layout, right_held, right_x, 0).x - to_screen(layout, left_held, left_x, 0).x;
    return floor_div(screen_gap, layout.scale);
}

Monitor full_screen_monitor(const std::vector<Monitor> &monitors, int desktop_w, int desktop_h)
{
    for (const Monitor &monitor : monitors)
        if (monitor.primary)
            return monitor;
    if (!monitors.empty())
        return monitors.front();
    return {0, 0, desktop_w, desktop_h, true};
}
