// The screens a match is played on, as the rules of a match over the network see them.
// Each phase shows its own frames until it ends and tells how it ended; the waits show a
// screen of their own. The screens bind it; the network match plays on it and draws nothing.
#pragma once

#include "constants.h"
#include "match.h"
#include "round.h"
#include "seat.h"
#include "shot.h"

#include <functional>
#include <string>

// What ends a phase before its own end: at one keyboard ESC or the window's close button;
// a network game gives its phases a test of its own.
using LeaveTest = std::function<bool()>;

// Who says how a shot ends once its flight has come down: true with the end filled in, or
// false while that is not known yet (the shot then waits where it came down). The game at
// one keyboard judges by its own flight; a guest over the network waits for the host's word.
using ShotJudge = std::function<bool(const Shot &shot, const ShotTarget &target, int player, ShotEnd &end)>;

struct Stage {
    Gun *player1 = nullptr, *player2 = nullptr;   // the cannons on the field
    RandomSource rand = nullptr;                  // draws each game's set-up
    std::function<float()> wall_height;           // the wall standing now

    // Sets a game up as drawn: cannons, wall and camera.
    std::function<void(const RoundSetup &)> set_up_round;
    // The phases of a turn: 0 (or the shot's result) when done, negative when left.
    std::function<int(const Viewpoint &, const LeaveTest &)> move_camera;
    std::function<int(int player, Seat &, const LeaveTest &)> aim;
    std::function<int(int player, const ShotJudge &, const LeaveTest &)> fire;
    // One frame of the field as it stands, while a game's set-up is awaited; the keyboard
    // and the mouse are read for it.
    std::function<void()> show_field;
    // The result screen until a press dismisses it (true) or it is left (false).
    std::function<bool(int player1_score, int player2_score, int winner, const LeaveTest &)> show_result;
    // A waiting screen begins: presses made before it are not its own.
    std::function<void()> begin_wait;
    // One frame of a waiting screen's two lines.
    std::function<void(const std::string &, const std::string &)> show_notice;
    // Reads the keyboard and the mouse for a waiting screen's frame: ESC pressed since the
    // screen began, not the press that hid the controls card.
    std::function<bool()> esc_pressed;
    // ESC held now, not the press that hid the controls card.
    std::function<bool()> esc_held;
    // The window's close button (or a signal) asked the game to end.
    std::function<bool()> window_closed;
    // A short pause while nothing is shown that could change; the keyboard and the mouse
    // are read after it.
    std::function<void()> pause;
    // The person at this machine's mouse and keys.
    std::function<Seat()> person_seat;
};
