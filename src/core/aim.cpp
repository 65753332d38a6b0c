// The aiming panel's logic: its buttons, what a held pointer does to the values, the
// camera slide, and the table that tells the two players' turns apart.
#include "aim.h"

#include "constants.h"
#include "../../data/images.h"

// Each tick, the held pointer becomes new aim values and a sound request, returned as copies for
// the caller to apply. The player's entry here supplies the turn bounds, panel_buttons builds the
// button table from them, and pointer_step finds the pressed row and asks can_move before
// stepping.
const AimingPlayer PLAYER1_AIMING = {1, IMG_PANEL1, {-89.9, 89.9}, 0.0f};
const AimingPlayer PLAYER2_AIMING = {2, IMG_PANEL2, {90.0, 270.0}, 180.0f};

PanelButtons panel_buttons(const TurnBounds &bounds)
{
    const PanelRows *const row = PANEL_BUTTON_ROWS;
    return {{
        {row[0].top, row[0].bottom, &AimValues::power, 0.1, POWER_UPPER, false},
        {row[1].top, row[1].bottom, &AimValues::power, -0.1, POWER_LOWER, false},
        {row[2].top, row[2].bottom, &AimValues::alpha, 0.1, ALPHA_UPPER, true},
        {row[3].top, row[3].bottom, &AimValues::alpha, -0.1, ALPHA_LOWER, true},
        {row[4].top, row[4].bottom, &AimValues::theta, 0.1, bounds.upper, true},
        {row[5].top, row[5].bottom, &AimValues::theta, -0.1, bounds.lower, true},
    }};
}

bool can_move(const PanelButton &button, float value)
{
    // Tested before the step with no clamp after it, so a value can pass its limit by less than
    // one step: 89.85 still moves, to 89.95, then stops.
    return button.step > 0 ? value < button.limit : value > button.limit;
}

PointerStep pointer_step(const Pointer &pointer, const AimValues &values, const TurnBounds &bounds)
{
    if (!pointer.left_button)
        return {values, ADJUST_STOP};
    if (pointer.x < PANEL_BUTTONS_LEFT || pointer.x > PANEL_BUTTONS_RIGHT)
        return {values, ADJUST_LEAVE};

    const int y = pointer.y;
    for (const PanelButton &button : panel_buttons(bounds).button) {
        if (y < button.top || y > button.bottom)
            continue;
        PointerStep result = {values, ADJUST_STOP};
        // Refers to the field in the result's copy, so the caller's values stay unchanged.
        float &value = result.values.*button.value;
        if (can_move(button, value))
            value = static_cast<float>(value + button.step);
        // Tested again after the step, so the tick that reaches the limit already stops the sound.
        if (button.whirrs && can_move(button, value))
            result.sound = ADJUST_START;
        return result;
    }
    return {values, ADJUST_STOP};
}

float slide_camera(float camx, bool left, bool right)
{
    if (left && camx > -30)
        camx -= CAM_SPEED;
    if (right && camx < 30)
        camx += CAM_SPEED;
    return camx;
}

float shown_turn(const AimingPlayer &who, float theta)
{
    // Player 2's theta of 270 shows as 90.
    return theta - who.turn_shown_from;
}

const AimingPlayer &aiming_player(int player)
{
    // Any number other than 1 gets player 2's entry.
    return player == 1 ? PLAYER1_AIMING : PLAYER2_AIMING;
}
