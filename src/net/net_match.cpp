// The phases of one network match: the aiming machine's panel relayed, the other's panel
// following it, the host's word on every shot and every game's end, and the result
// screens that wait for each other.
#include "net_match.h"

#include "../../data/sounds.h"

#include <memory>

namespace {

std::string other_player(const NetLink &link)
{
    return link.is_host ? "player 2" : "player 1";
}

// The same at the start of a sentence.
std::string other_player_first(const NetLink &link)
{
    return link.is_host ? "Player 2" : "Player 1";
}

bool same_values(const AimValues &a, const AimValues &b)
{
    return a.power == b.power && a.alpha == b.alpha && a.theta == b.theta;
}

AimValues values_of(const Gun &gun)
{
    return {gun.power, gun.alpha, gun.theta};
}

void set_values(Gun &gun, const AimValues &values)
{
    gun.power = values.power;
    gun.alpha = values.alpha;
    gun.theta = values.theta;
}

Message message_of(message_type type)
{
    Message message;
    message.type = type;
    return message;
}

// The aiming turn on the machine whose player aims: this machine's mouse, aiming keys and
// SPACE, with the panel's values sent on each tick they have changed, and the shot's final
// values sent as it is fired.
Seat relaying_seat(NetLink &link, uint32_t session, const Gun &gun, const Seat &person)
{
    const auto sent = std::make_shared<AimValues>();
    Seat seat = person;
    seat.begin_turn = [person, sent](const SeatTurn &turn) {
        person.begin_turn(turn);
        *sent = turn.values;
    };
    seat.tick = [person, sent, &link, session](const AimValues &values) {
        person.tick(values);
        if (same_values(values, *sent))
            return;
        *sent = values;
        Message aim = message_of(MSG_AIM);
        aim.values = values;
        link.send(aim, session);
    };
    seat.fire = [person, &link, session, &gun] {
        if (!person.fire())
            return false;
        Message fire = message_of(MSG_FIRE);
        fire.values = values_of(gun);
        link.send(fire, session);
        return true;
    };
    return seat;
}

// The aiming turn watched on the other machine: the panel moves towards the values
// received, at a held button's pace, and fires once FIRE has come and they are there.
struct RemoteAim {
    AimValues target = {};
    TurnBounds bounds = {};
    bool fired = false;
};

void read_aim(MatchInbox &inbox, RemoteAim &aim)
{
    Message message;
    while (!aim.fired && inbox.take(message)) {
        if (message.type != MSG_AIM && message.type != MSG_FIRE) {
            inbox.out_of_turn();
            return;
        }
        aim.target = message.values;
        aim.fired = message.type == MSG_FIRE;
    }
}

Seat remote_seat(MatchInbox &inbox, const Gun &gun, const std::shared_ptr<RemoteAim> &aim)
{
    Seat seat;
    seat.begin_turn = [aim](const SeatTurn &turn) {
        *aim = RemoteAim();
        aim->target = turn.values;
        aim->bounds = turn.bounds;
    };
    seat.tick = [aim, &inbox](const AimValues &) { read_aim(inbox, *aim); };
    // The cannon itself, not the values of the last tick: the panel is there as soon as it is.
    seat.pointer = [aim, &gun] { return pointer_towards(values_of(gun), aim->target, aim->bounds); };
    seat.fire = [aim, &inbox, &gun] {
        read_aim(inbox, *aim);
        return aim->fired && pointer_at_rest(pointer_towards(values_of(gun), aim->target, aim->bounds));
    };
    return seat;
}

ShotOutcome outcome_of(const ShotEnd &end)
{
    return {end.x, end.y, end.z, static_cast<uint8_t>(end.type), static_cast<uint8_t>(end.result)};
}

ShotEnd end_of(const ShotOutcome &outcome)
{
    return {outcome.result ? SND_DESTROY : SND_CRUMP, outcome.x, outcome.y, outcome.z,
            static_cast<explosion_type>(outcome.type), outcome.result};
}

} // namespace

NetMatch::NetMatch(NetLink &link, uint16_t match, const Stage &stage)
    : link_(link), match_(match), session_(link.session()), inbox_(link, match),
      me_(link.is_host ? 1 : 2), stage_(stage)
{
}

MatchPhases NetMatch::phases()
{
    return {
        [this] { new_round(); },
        [this](float x, float y, float z) { return fly({x, y, z}); },
        [this] { return aim(1); },
        [this] { return aim(2); },
        [this](int player) { return fire(player); },
        [this](int player1_score, int player2_score, int winner) {
            write_result(player1_score, player2_score, winner);
        },
        stage_.window_closed,
    };
}

Gun &NetMatch::gun(int player)
{
    return player == 1 ? *stage_.player1 : *stage_.player2;
}

// The guest the match began with still holds its seat, though it may be away.
bool NetMatch::playing() const
{
    const link_state state = link_.state();
    return (state == LINK_PLAYING || state == LINK_AWAY) && link_.session() == session_;
}

bool NetMatch::away() const
{
    return link_.state() == LINK_AWAY && link_.session() == session_;
}

// A phase was left because the other machine went quiet: both wait for it. True when it
// is back and the phase is to be played again; false when the match ends instead: ESC,
// the close button, or the other machine given up.
bool NetMatch::came_back()
{
    if (!away())
        return false;
    stage_.begin_wait();
    while (away()) {
        if (stage_.window_closed())
            return false;
        if (stage_.esc_pressed()) {
            // Whatever this end says of it reaches the other machine when it is back.
            if (link_.is_host)
                decide(GAME_ABANDONED);
            else
                ask_to_abandon();
            left_while_away_ = true;
            return false;
        }
        stage_.show_notice(other_player_first(link_) + "'s connection was lost",
                           "Waiting for it: " + std::to_string(link_.seconds_to_return()) +
                               " s - ESC ends the match");
    }
    return playing();
}

// The match is over from afar: the other machine's word, or it is gone. The host grants
// the guest's request at once, so that the abandon is the next thing the guest hears, never
// the start of a game that will not be played.
bool NetMatch::ended_elsewhere()
{
    if (!playing() || left_while_away_)
        return true;
    if (!inbox_.abandoned())
        return false;
    if (link_.is_host)
        decide(GAME_ABANDONED);
    return true;
}

// What ends this machine's phases. On the host its own ESC and the guest's request end
// them; on the guest ESC is a request to the host, sent once, and only the host's word
// ends them. The close button leaves at once on either.
LeaveTest NetMatch::leave()
{
    return [this] {
        if (stage_.window_closed() || ended_elsewhere() || away())
            return true;
        if (!stage_.esc_held())
            return false;
        if (link_.is_host)
            return true;
        ask_to_abandon();
        return false;
    };
}

void NetMatch::ask_to_abandon()
{
    if (asked_to_abandon_)
        return;
    asked_to_abandon_ = true;
    Message abandon = message_of(MSG_ABANDON);
    abandon.match = match_;
    link_.send(abandon, session_);
}

// The host's word on how a game ended.
void NetMatch::decide(game_outcome outcome)
{
    if (outcome == GAME_ABANDONED) {
        if (decided_abandon_)
            return;
        decided_abandon_ = true;
    }
    Message end = message_of(MSG_GAME_END);
    end.match = match_;
    end.outcome = static_cast<uint8_t>(outcome);
    link_.send(end, session_);
}

// A phase left early abandons the game; the host tells the guest so.
int NetMatch::settle(int result)
{
    if (result < 0 && link_.is_host)
        decide(GAME_ABANDONED);
    return result;
}

void NetMatch::new_round()
{
    if (link_.is_host) {
        // A match that ended on its last result screen has no next game: its flight is
        // left at once, and the guest hears of no set-up.
        if (decided_abandon_ || ended_elsewhere())
            return;
        const RoundSetup setup = draw_round_setup(stage_.rand);
        stage_.set_up_round(setup);
        Message round = message_of(MSG_ROUND);
        round.round = setup;
        link_.send(round, session_);
        return;
    }
    // The guest shows the field as it stands until the host's set-up comes; the end
    // of the match ends the wait, and the flight that follows sees it.
    Message round;
    const LeaveTest left = leave();
    while (!inbox_.take(MSG_ROUND, round)) {
        if (left() && !came_back())
            return;
        stage_.show_field();
    }
    stage_.set_up_round(round.round);
}

// A camera flight, flown again from its start should the other machine go away and come
// back during it.
int NetMatch::fly(const Viewpoint &view)
{
    for (;;) {
        const int flown = stage_.move_camera(view, leave());
        if (flown < 0 && came_back())
            continue;
        return settle(flown);
    }
}

int NetMatch::fly_to(int player)
{
    return fly(player == 1 ? PLAYER1_VIEWPOINT : PLAYER2_VIEWPOINT);
}

// An aiming turn; should the other machine go away during it, the turn starts again from
// its camera flight once it is back, the panel where it stood.
int NetMatch::aim(int player)
{
    for (;;) {
        const int aimed = aim_once(player);
        if (aimed >= 0 || !came_back())
            return settle(aimed);
        if (fly_to(player) < 0)
            return -1;
    }
}

int NetMatch::aim_once(int player)
{
    Gun &active = gun(player);
    if (player == me_) {
        Seat seat = relaying_seat(link_, session_, active, stage_.person_seat());
        return stage_.aim(player, seat, leave());
    }
    const auto remote = std::make_shared<RemoteAim>();
    Seat seat = remote_seat(inbox_, active, remote);
    const int aimed = stage_.aim(player, seat, leave());
    // The panel came within half a step; the shot flies from the very values fired.
    if (aimed == 0)
        set_values(active, remote->target);
    return aimed;
}

int NetMatch::fire(int player)
{
    if (link_.is_host) {
        // The host's word, from the final values: the flight stepped tick by tick.
        const Gun &shooter = gun(player), &target = gun(3 - player);
        const ShotEnd end = fly_shot(shooter.x, shooter.z, values_of(shooter),
                                     {target.x, target.z, stage_.wall_height()}, player);
        Message word = message_of(MSG_SHOT_END);
        word.end = outcome_of(end);
        link_.send(word, session_);
        int fired;
        do
            fired = stage_.fire(player,
                                [end](const Shot &, const ShotTarget &, int, ShotEnd &decided) {
                                    decided = end;
                                    return true;
                                },
                                leave());
        while (fired < 0 && came_back());
        const int result = settle(fired);
        if (result == 1)
            decide(player == 1 ? PLAYER1_WON : PLAYER2_WON);
        return result;
    }
    // The host's word is taken once: a shot flown again after a lost connection keeps it.
    word_.reset();
    int result;
    do
        result = stage_.fire(player,
                             [this](const Shot &, const ShotTarget &, int, ShotEnd &decided) {
                                 Message word;
                                 if (!word_ && inbox_.take(MSG_SHOT_END, word))
                                     word_ = end_of(word.end);
                                 if (!word_)
                                     return false;
                                 decided = *word_;
                                 return true;
                             },
                             leave());
    while (result < 0 && came_back());
    return result == 1 ? host_word_on_win() : result;
}

// A winning shot on the guest counts once the host has said the game was won: the host
// may have abandoned it in the last moments of the burst.
int NetMatch::host_word_on_win()
{
    const LeaveTest left = leave();
    Message word;
    while (!inbox_.take(MSG_GAME_END, word)) {
        if (left() && !came_back())
            return -1;
        stage_.pause();
    }
    return 1;
}

// Each machine dismisses its own result screen; the next game waits for both. Any wait
// is left by the match's end from afar, and the second also by ESC: on the host that
// abandons the match, on the guest it asks the host to.
void NetMatch::write_result(int player1_score, int player2_score, int winner)
{
    // The match ended on the last result screen: its standings were shown there.
    if (left_at_result_)
        return;
    // The standings of a match that has just ended wait for this player's key alone.
    const bool over = decided_abandon_ || ended_elsewhere();
    const auto ended = [this, over] {
        if (!over && ended_elsewhere())
            left_at_result_ = true;
        return left_at_result_;
    };
    if (!stage_.show_result(player1_score, player2_score, winner, ended) || over)
        return;
    link_.send(message_of(MSG_RESULT_DONE), session_);
    stage_.begin_wait();
    Message done;
    while (!inbox_.take(MSG_RESULT_DONE, done)) {
        if (stage_.window_closed() || ended())
            return;
        if (away()) {
            if (!came_back()) {
                left_at_result_ = true;
                return;
            }
            stage_.begin_wait();
            continue;
        }
        if (stage_.esc_pressed())
            leave_at_result();
        stage_.show_notice("Waiting for " + other_player(link_), "to go on from the result");
    }
}

void NetMatch::leave_at_result()
{
    if (!link_.is_host) {
        ask_to_abandon();
        return;
    }
    decide(GAME_ABANDONED);
    left_at_result_ = true;
}

MatchInbox::MatchInbox(NetLink &link, uint16_t match)
    : link_(link), match_(match), in_step_(!link.is_host)
{
}

bool MatchInbox::abandoned()
{
    pump();
    return abandoned_;
}

bool MatchInbox::take(Message &message)
{
    pump();
    if (waiting_.empty())
        return false;
    message = waiting_.front();
    waiting_.pop_front();
    return true;
}

bool MatchInbox::take(message_type type, Message &message)
{
    if (!take(message))
        return false;
    if (message.type == type)
        return true;
    out_of_turn();
    return false;
}

void MatchInbox::out_of_turn()
{
    link_.fault(other_player_first(link_) + " sent a message out of turn");
}

void MatchInbox::pump()
{
    Message message;
    while (!abandoned_ && link_.receive(message)) {
        if (!in_step_) {
            in_step_ = message.type == MSG_MATCH && message.match == match_;
            continue;
        }
        if (ends_match(message)) {
            abandoned_ = true;
            return;
        }
        // A phase that does not read (a burst, a result screen) keeps the link's limit.
        if (waiting_.size() >= INBOX_LIMIT) {
            link_.fault(other_player_first(link_) + " sent more messages than this game can take");
            return;
        }
        waiting_.push_back(message);
    }
}

bool MatchInbox::ends_match(const Message &message) const
{
    if (message.match != match_)
        return false;
    return message.type == MSG_ABANDON ||
           (message.type == MSG_GAME_END && message.outcome == 0);
}
