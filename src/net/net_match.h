// One match of a network game as this machine plays it with the other: the match flow's
// phases over the link. The host is player 1 and decides every game's set-up, every shot
// and how every game ends; the guest is player 2. The aiming machine relays its panel,
// the other moves its own panel after it as the computer's seat does, and the shots and
// result screens wait for each other. Every wait is left by ESC, the close button, the
// other machine's abandon, or the other machine leaving. When the other machine goes
// quiet, both wait for it to come back, and the phase under way starts again (an aiming
// turn from its camera flight); the link sends again whatever either missed, so what the
// host decided stands. The match plays on the screens' stage and draws nothing itself.
#pragma once

#include "link.h"
#include "match.h"
#include "stage.h"

#include <deque>
#include <optional>

// The match's messages from the other machine, in the order sent. What the other machine
// sent before it began this match belongs to the last one: the host passes over it until
// the guest's answer to the match, sent after all of it. The end of the match (the host's
// word that it is abandoned, or the guest's request) is taken in its place among them,
// whenever the game's flow looks.
class MatchInbox {
public:
    MatchInbox(NetLink &link, uint16_t match);

    // True once the match was abandoned from the other machine.
    bool abandoned();
    // The next message of this match; false when none waits.
    bool take(Message &message);
    // The next message, which must be of this type; anything else ends the connection.
    bool take(message_type type, Message &message);
    void out_of_turn();

private:
    NetLink &link_;
    const uint16_t match_;
    bool in_step_;
    bool abandoned_ = false;
    std::deque<Message> waiting_;

    void pump();
    bool ends_match(const Message &message) const;
};

class NetMatch {
public:
    NetMatch(NetLink &link, uint16_t match, const Stage &stage);
    NetMatch(const NetMatch &) = delete;
    NetMatch &operator=(const NetMatch &) = delete;

    // The phases for play_match; they live as long as this match.
    MatchPhases phases();

private:
    NetLink &link_;
    const uint16_t match_;
    const uint32_t session_;          // the guest the match belongs to
    MatchInbox inbox_;
    const int me_;
    const Stage &stage_;
    bool asked_to_abandon_ = false;   // guest: its ESC was sent to the host
    bool decided_abandon_ = false;    // host: the abandon was sent to the guest
    bool left_at_result_ = false;     // the match ended while a result screen was up
    bool left_while_away_ = false;    // ESC ended the match while the other machine was away
    std::optional<ShotEnd> word_;     // guest: the host's word on the shot in flight

    Gun &gun(int player);
    bool playing() const;
    bool away() const;
    bool came_back();
    bool ended_elsewhere();
    LeaveTest leave();
    int fly_to(int player);
    int fly(const Viewpoint &view);
    int aim_once(int player);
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
