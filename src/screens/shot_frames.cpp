// The shot on screen: it flies under gravity with the camera following it, and ends in a
// burst of particles where it came down, or at the cannon it destroyed.
#include "actions.h"

#include "render.h"
#include "shot.h"

#include <GL/glut.h>

#include <vector>

namespace {

void draw_shot(const Shot &shot)
{
    // The translation multiplies the camera's model-view matrix, so that matrix is saved and
    // restored; otherwise whatever is drawn next would shift with the shot.
    glPushMatrix();
    glTranslatef(shot.x, shot.y, shot.z);
    glColor3f(1.0f, 1.0f, 1.0f);
    glutSolidSphere(0.2, 6, 6);
    glPopMatrix();
}

} // namespace

// Emits three vertices without a glBegin of its own, so it must be called inside a GL_TRIANGLES
// batch, as draw_explosion_frame does. The offsets are new in each frame, so a triangle flickers
// about its particle's position.
void draw_particle(const Particle &particle, RandomSource rand)
{
    // Six fresh offsets in [0, 0.5], taken in vertex order; each vertex keeps one
    // coordinate of the particle's own position.
    GLfloat d[6];
    // rand is taken to give 0 to 32767: 0 leaves the offset at 0, 32767 makes it 0.5.
    for (GLfloat &offset : d)
        offset = 0.5f * (rand() / 32767.0f);
    const float x = particle.x, y = particle.y, z = particle.z;
    glColor3f(particle.red, particle.green, particle.blue);
    glVertex3f(x, y + d[0], z + d[1]);
    glVertex3f(x + d[2], y, z + d[3]);
    glVertex3f(x + d[4], y + d[5], z);
}

void draw_shot_frame(Context &ctx, const Scene &scene, const Shot &shot)
{
    draw_scene(scene.player1, scene.player2, scene.terrain, scene.cam);
    draw_shot(shot);
    show_frame(ctx);
}

void draw_explosion_frame(Context &ctx, const Scene &scene, const Burst &burst,
                          const std::vector<Particle> &expl)
{
    draw_scene(scene.player1, scene.player2, scene.terrain, scene.cam, burst.show_player1,
               burst.show_player2);
    // One batch for the whole burst: a colour and three vertices per particle.
    glBegin(GL_TRIANGLES);
    for (const Particle &particle : expl)
        draw_particle(particle, ctx.rand);
    glEnd();
    show_frame(ctx);
}

int fire(Context &ctx, const Scene &scene, int player, const LeaveTest &leave)
{
    // The shot is judged on the spot: shot_end fills end and the judge answers true, so the wait
    // in the other fire ends at its first question.
    return fire(ctx, scene, player,
                [](const Shot &shot, const ShotTarget &target, int shooter, ShotEnd &end) {
                    end = shot_end(shot, target, shooter);
                    return true;
                },
                leave);
}

// Returns the judged result, or -1 when the flight, the judging or the explosion was broken off.
// The judge must have filled end by the time it answers true, since the sound, place, type and
// result are read from it.
int fire(Context &ctx, const Scene &scene, int player, const ShotJudge &judge,
         const LeaveTest &leave)
{
    const Cannon &gun = player == 1 ? scene.player1 : scene.player2;
    const Cannon &other = player == 1 ? scene.player2 : scene.player1;
    const ShotTarget target = {other.x, other.z, scene.terrain.wall_height};
    Camera &cam = scene.cam;

    play_effect(ctx, SND_FIRE);
    Shot shot = launch_shot(gun.x, gun.z, gun.alpha, gun.theta, gun.power);

    const bool landed = frame_loop(
        ctx, leave, [&] { return !shot_flying(shot); },
        [&] {
            // The camera turns after the step, so it looks at the shot's new position.
            shot_step(shot, target);
            cam.set_direction(shot.x, shot.y, shot.z);
        },
        [&] { draw_shot_frame(ctx, scene, shot); });
    if (!landed)
        return -1;

    ShotEnd end;
    // A judge may need several frames to answer. The step is empty meanwhile, so the shot hangs
    // where it landed.
    const bool judged = frame_loop(ctx, leave, [&] { return judge(shot, target, player, end); },
                                   [] {}, [&] { draw_shot_frame(ctx, scene, shot); });
    if (!judged)
        return -1;
    play_effect(ctx, end.sound);
    if (explosion(ctx, scene, end.x, end.y, end.z, end.type, leave) < 0)
        return -1;
    return end.result;
}

int explosion(Context &ctx, const Scene &scene, float x, float y, float z, explosion_type type,
              const LeaveTest &leave)
{
    const Burst burst = burst_of(type);
    std::vector<Particle> expl = burst_particles(burst, x, y, z, ctx.rand);

    // Counts steps of the movement, not frames drawn; the burst is over at 100.
    int time = 0;
    const bool over = frame_loop(
        ctx, leave, [&] { return time >= 100; },
        [&] {
            for (Particle &particle : expl)
                particle.move();
            ++time;
        },
        [&] { draw_explosion_frame(ctx, scene, burst, expl); });
    return over ? 0 : -1;
}
