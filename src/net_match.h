// One match of a network game as this machine plays it with the other: the match flow's
// phases over the link. The host is player 1 and decides every game's set-up, every shot
// and how every game ends; the guest is player 2. The aiming machine relays its panel,
// the other moves its own panel after it as the computer's seat does, and the shots and
// result screens wait for each other. Every wait is left by ESC, the close button, the
// other machine's abandon, or the other machine leaving.
#pragma once

#include "actions.h"
#include "match.h"
#include "net_link.h"

class Camera;
class Cannon;
class Ground;

class NetMatch {
public:
    NetMatch(NetLink &link, uint16_t match, Cannon &player1, Cannon &player2, Ground &terrain,
             Camera &cam);
    NetMatch(const NetMatch &) = delete;
    NetMatch &operator=(const NetMatch &) = delete;

    // The phases for play_match; they live as long as this match.
    MatchPhases phases();

private:
    NetLink &link_;
    const uint16_t match_;
    MatchInbox inbox_;
    const int me_;
    Cannon &player1_, &player2_;
    Ground &terrain_;
    Camera &cam_;
    bool asked_to_abandon_ = false;   // guest: its ESC was sent to the host
    bool decided_abandon_ = false;    // host: the abandon was sent to the guest
    bool left_at_result_ = false;     // the match ended while a result screen was up

    Cannon &gun(int player);
    bool playing() const;
    bool ended_elsewhere();
    LeaveTest leave();
    void ask_to_abandon();
    void decide(game_outcome outcome);
    int settle(int result);
    void new_round();
    int aim(int player);
    int fire(int player);
    int host_word_on_win();
    void write_result(int player1_score, int player2_score, int winner);
    void leave_at_result();
};
