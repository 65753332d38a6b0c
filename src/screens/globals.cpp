// What every screen shares: its sounds and the tests that leave a phase.
#include "globals.h"

bool esc_down(const Context &ctx)
{
    // A tap shorter than a frame counts as well as a held key.
    return ctx.input.key(KEY_ESC) || ctx.input.pressed(KEY_ESC);
}

bool leave_requested(const Context &ctx)
{
    return esc_down(ctx) || ctx.closing;
}

LeaveTest leave_test(const Context &ctx)
{
    return [&ctx] { return leave_requested(ctx); };
}

void play_effect(const Context &ctx, int index)
{
    play_sample(datafile_object<SAMPLE>(ctx.data.sounds, index), 255, 128, 1000, 0);
}
