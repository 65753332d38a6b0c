// The aiming turn: the player at the seat sets power, elevation and turn on the panel,
// slides the camera with LEFT and RIGHT, and fires with SPACE.
#include "actions.h"
#include "aim.h"
#include "render.h"
#include "seat.h"

#include <cstdio>

namespace {

// Formatted on the stack: Allegro's own printf allocates memory on every call, and this
// runs every frame.
template <typename Number>
void write_number(BITMAP *panel, const FONT *font, int x, int y, int colour, const char *format,
                  Number value)
{
    char text[32];
    snprintf(text, sizeof text, format, value);
    textout_ex(panel, font, text, x, y, colour, 0);
}

// The number fields are redrawn into the panel bitmap itself, so the datafile's
// picture carries the last numbers shown from frame to frame and turn to turn.
void draw_panel_numbers(const Context &ctx, BITMAP *panel, const Cannon &active,
                        const AimingPlayer &who)
{
    const int black = makecol(0, 0, 0);
    const int white = makecol(255, 255, 255);
    const FONT *digits = font_of(ctx, FNT_PANEL_DIGITS);
    const struct {
        const PanelField &field;
        float value;
    } fields[] = {{POWER_FIELD, active.power},
                  {ALPHA_FIELD, active.alpha},
                  {TURN_FIELD, shown_turn(who, active.theta)}};
    for (const auto &shown : fields) {
        const PanelField &f = shown.field;
        rectfill(panel, f.x1, f.y1, f.x2, f.y2, black);
        // Background 0 is the library's default text mode: opaque, colour 0.
        write_number(panel, digits, f.text_x, f.text_y, white, "%.1f", shown.value);
    }
    write_number(panel, digits, SCORE_TEXT_X, SCORE_TEXT_Y, white, "%d", active.score);
}

void adjust_gears(const Context &ctx, adjust_sound sound)
{
    // A voice index of -1 (none was free at start-up) would be read out of Allegro's table.
    if (ctx.adjust_voice < 0)
        return;
    if (sound == ADJUST_START)
        voice_start(ctx.adjust_voice);
    else if (sound == ADJUST_STOP)
        voice_stop(ctx.adjust_voice);
}

void aiming_tick(const Context &ctx, Cannon &active, Camera &cam, float &camx,
                 const AimingPlayer &who, Seat &seat)
{
    const AimValues now = {active.power, active.alpha, active.theta};
    seat.tick(now);
    const SeatPointer held = seat.pointer();
    const Pointer pointer = {held.x, held.y, held.left_button};
    const PointerStep step = pointer_step(pointer, now, who.bounds);
    active.power = step.values.power;
    active.alpha = step.values.alpha;
    active.theta = step.values.theta;
    adjust_gears(ctx, step.sound);
    camx = slide_camera(camx, ctx.input.key(KEY_LEFT), ctx.input.key(KEY_RIGHT));
    cam.set_position(camx, cam.posy, cam.posz);
}

SeatTurn seat_turn(const Cannon &active, const Cannon &other, const Ground &terrain,
                   const AimingPlayer &who)
{
    return {who.player,
            {active.power, active.alpha, active.theta},
            who.bounds,
            active.x, active.z,
            other.x, other.z,
            terrain.wall_height};
}

} // namespace

int aim_turn(Context &ctx, const Scene &scene, int player, Seat &seat, const LeaveTest &leave)
{
    const AimingPlayer &who = aiming_player(player);
    Cannon &active = player == 1 ? scene.player1 : scene.player2;
    const Cannon &other = player == 1 ? scene.player2 : scene.player1;
    BITMAP *panel = image_of(ctx, who.panel);
    Camera &cam = scene.cam;
    float camx = cam.posx;
    seat.begin_turn(seat_turn(active, other, scene.terrain, who));

    bool ticked = false;
    const bool fired = frame_loop(
        ctx, leave, [&] { return seat.fire(); },
        [&] {
            aiming_tick(ctx, active, cam, camx, who, seat);
            ticked = true;
        },
        [&] {
            const SeatPointer shown = seat.pointer();
            const ScreenPoint at = panel_to_screen(current_layout(), panel->h, shown.x, shown.y);
            draw_aiming_frame(ctx, scene, who, panel, at.x, at.y);
        });
    // The gears' sound loops: left running by a button still held at SPACE or ESC, it
    // would whirr on through the shot, or in the menu, until the next turn. A turn that
    // ran stops it on its way out; one that ended before its first tick touched nothing.
    if (ticked)
        adjust_gears(ctx, ADJUST_STOP);
    return fired ? 0 : -1;
}

void draw_aiming_frame(Context &ctx, const Scene &scene, const AimingPlayer &who, BITMAP *panel,
                       int pointer_x, int pointer_y)
{
    const Cannon &active = who.player == 1 ? scene.player1 : scene.player2;
    draw_scene(scene.player1, scene.player2, scene.terrain, scene.cam);
    begin_2d();
    draw_panel_numbers(ctx, panel, active, who);
    draw_layout_sprite(panel, PANEL_ANCHOR, 0, LAYOUT_H - panel->h);
    draw_pointer(pointer_x, pointer_y);
    end_2d();
    show_frame(ctx);
}
