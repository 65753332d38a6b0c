// The stage a network match plays on, bound to this machine's screens: the turn's phases,
// the field, the result screen and the waiting screens, and the keys that leave them.
#include "actions.h"

#include "misc.h"
#include "notice.h"

#include <memory>

// The closures hold ctx by reference and the stage points at the scene's cannons, so these must
// outlive the stage.
Stage make_stage(Context &ctx, const Scene &scene)
{
    // A Notice cannot be copied, because its TextLine forbids it. The shared pointer lets copies
    // of the closure draw with one Notice, which is destroyed with the last of them.
    const auto notice = std::make_shared<Notice>();
    Stage stage;
    stage.player1 = &scene.player1;
    stage.player2 = &scene.player2;
    stage.rand = ctx.rand;
    // Bound to the terrain rather than to the height of this moment, so a call reads the height as
    // it stands then.
    stage.wall_height = [&terrain = scene.terrain] { return terrain.wall_height; };
    stage.set_up_round = [scene](const RoundSetup &setup) {
        set_up_round(scene.player1, scene.player2, scene.terrain, scene.cam, setup);
    };
    stage.move_camera = [&ctx, scene](const Viewpoint &view, const LeaveTest &leave) {
        return move_camera(ctx, scene, view.x, view.y, view.z, leave);
    };
    stage.aim = [&ctx, scene](int player, Seat &seat, const LeaveTest &leave) {
        return aim_turn(ctx, scene, player, seat, leave);
    };
    stage.fire = [&ctx, scene](int player, const ShotJudge &judge, const LeaveTest &leave) {
        return fire(ctx, scene, player, judge, leave);
    };
    stage.show_field = [&ctx, scene] {
        read_frame_input(ctx);
        draw_flight_frame(ctx, scene);
    };
    stage.show_result = [&ctx](int player1_score, int player2_score, int winner,
                               const LeaveTest &left) {
        return show_result(ctx, player1_score, player2_score, winner, left);
    };
    stage.begin_wait = [&ctx] { begin_screen(ctx); };
    // Draws without reading the input, so fresh keys need another call, such as esc_pressed or
    // pause.
    stage.show_notice = [&ctx, notice](const std::string &first, const std::string &second) {
        notice->draw(ctx, first, second);
    };
    // Takes a fresh reading before the test, so the caller need not read the input first.
    stage.esc_pressed = [&ctx] {
        read_frame_input(ctx);
        return ctx.input.pressed(KEY_ESC);
    };
    stage.esc_held = [&ctx] { return esc_down(ctx); };
    stage.window_closed = [&ctx] { return ctx.closing.load(); };
    stage.pause = [&ctx] {
        rest(1);
        read_frame_input(ctx);
    };
    stage.person_seat = [&ctx] { return person_seat(ctx); };
    return stage;
}
