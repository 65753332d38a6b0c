// A game over the network. The host is player 1 and decides every game's set-up and every
// shot; the guest is player 2. Both run the same match flow over phases that keep them in
// step: the aiming machine relays its panel, the other moves its own panel after it as
// the computer's seat does, and the shots and result screens wait for each other.
#include "net_game.h"

#include "actions.h"
#include "match.h"
#include "menu.h"
#include "misc.h"
#include "net_link.h"
#include "options.h"
#include "render.h"
#include "round.h"
#include "router.h"
#include "seat.h"
#include "shot.h"

#include <chrono>
#include <deque>
#include <memory>

namespace {

// The words of the waiting screens stand on this colour; the result screen's grey is
// kept for results alone.
const int NOTICE_RED = 20, NOTICE_GREEN = 30, NOTICE_BLUE = 60;
// A guest gives up knocking at a host that does not answer after this long.
const auto CONNECT_PATIENCE = std::chrono::seconds(8);

std::string other_player(const NetLink &link)
{
    return link.is_host ? "player 2" : "player 1";
}

// A line of words in the menu's small font, white on the default text mode's black,
// written again only when the words change.
class TextLine {
public:
    TextLine() = default;
    TextLine(const TextLine &) = delete;
    TextLine &operator=(const TextLine &) = delete;
    ~TextLine()
    {
        if (bitmap_)
            destroy_bitmap(bitmap_);
    }

    BITMAP *show(const std::string &text)
    {
        if (bitmap_ && text == text_)
            return bitmap_;
        if (bitmap_)
            destroy_bitmap(bitmap_);
        const FONT *font = static_cast<const FONT *>(fontdat[FNT_MENU_SMALL].dat);
        bitmap_ = create_bitmap(text_length(font, text.c_str()) + 1, text_height(font));
        clear_to_color(bitmap_, bitmap_mask_color(bitmap_));
        textout_ex(bitmap_, font, text.c_str(), 0, 0, makecol(255, 255, 255), _textmode);
        text_ = text;
        return bitmap_;
    }

private:
    std::string text_;
    BITMAP *bitmap_ = nullptr;
};

// A waiting screen: two lines of words in the middle.
class Notice {
public:
    void draw(const std::string &first, const std::string &second)
    {
        BITMAP *const top = first_.show(first);
        BITMAP *const bottom = second_.show(second);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        begin_2d();
        clear_bitmap(screen);
        rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, makecol(NOTICE_RED, NOTICE_GREEN, NOTICE_BLUE));
        draw_layout_sprite(top, ANCHOR_CENTRE, centred(LAYOUT_W, top->w), LAYOUT_H / 2 - top->h - 6);
        draw_layout_sprite(bottom, ANCHOR_CENTRE, centred(LAYOUT_W, bottom->w), LAYOUT_H / 2 + 6);
        end_2d();
        show_frame();
        // Nothing moves on a waiting screen: the other game on this machine gets the time.
        rest(5);
    }

private:
    TextLine first_, second_;
};

// ESC pressed on a waiting screen, not still held from the match before it, or the
// window's close button.
class EscPress {
public:
    bool pressed()
    {
        if (close_requested)
            return true;
        if (!key[KEY_ESC]) {
            armed_ = true;
            return false;
        }
        return armed_;
    }

private:
    bool armed_ = false;
};

bool same_values(const AimValues &a, const AimValues &b)
{
    return a.power == b.power && a.alpha == b.alpha && a.theta == b.theta;
}

AimValues values_of(const Cannon &gun)
{
    return {gun.power, gun.alpha, gun.theta};
}

void set_values(Cannon &gun, const AimValues &values)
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
Seat relaying_seat(NetLink &link, const Cannon &gun)
{
    const Seat person = person_seat();
    const auto sent = std::make_shared<AimValues>();
    Seat seat = person;
    seat.begin_turn = [person, sent](const SeatTurn &turn) {
        person.begin_turn(turn);
        *sent = turn.values;
    };
    seat.tick = [person, sent, &link](const AimValues &values) {
        person.tick(values);
        if (same_values(values, *sent))
            return;
        *sent = values;
        Message aim = message_of(MSG_AIM);
        aim.values = values;
        link.send(aim);
    };
    seat.fire = [person, &link, &gun] {
        if (!person.fire())
            return false;
        Message fire = message_of(MSG_FIRE);
        fire.values = values_of(gun);
        link.send(fire);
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

Seat remote_seat(MatchInbox &inbox, const Cannon &gun, const std::shared_ptr<RemoteAim> &aim)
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

// One match as this machine plays it with the other. The host decides how every game
// ends and says so; the guest's ESC only asks the host to abandon, and the guest's game
// ends when the host's word comes. So both machines count the same games.
class NetMatch {
public:
    NetMatch(NetLink &link, uint16_t match, Cannon &player1, Cannon &player2, Ground &terrain,
             Camera &cam)
        : link_(link), match_(match), inbox_(link, match), me_(link.is_host ? 1 : 2),
          player1_(player1), player2_(player2), terrain_(terrain), cam_(cam)
    {
    }

    MatchPhases phases()
    {
        return {
            [this] { new_round(); },
            [this](float x, float y, float z) {
                return settle(move_camera(player1_, player2_, terrain_, cam_, x, y, z, leave()));
            },
            [this] { return aim(1); },
            [this] { return aim(2); },
            [this](int player) { return fire(player); },
            [this](int player1_score, int player2_score, int winner) {
                write_result(player1_score, player2_score, winner);
            },
        };
    }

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

    Cannon &gun(int player) { return player == 1 ? player1_ : player2_; }

    bool playing() const { return link_.state() == LINK_PLAYING; }

    // The match is over from afar: the other machine's word, or it is gone.
    bool ended_elsewhere() { return inbox_.abandoned() || !playing(); }

    // What ends this machine's phases. On the host its own ESC and the guest's request
    // end them; on the guest ESC is a request to the host, sent once, and only the host's
    // word ends them. The close button leaves at once on either.
    LeaveTest leave()
    {
        return [this] {
            if (close_requested || ended_elsewhere())
                return true;
            if (!esc_down())
                return false;
            if (link_.is_host)
                return true;
            ask_to_abandon();
            return false;
        };
    }

    void ask_to_abandon()
    {
        if (asked_to_abandon_)
            return;
        asked_to_abandon_ = true;
        Message abandon = message_of(MSG_ABANDON);
        abandon.match = match_;
        link_.send(abandon);
    }

    // The host's word on how a game ended.
    void decide(game_outcome outcome)
    {
        if (outcome == GAME_ABANDONED) {
            if (decided_abandon_)
                return;
            decided_abandon_ = true;
        }
        Message end = message_of(MSG_GAME_END);
        end.match = match_;
        end.outcome = static_cast<uint8_t>(outcome);
        link_.send(end);
    }

    // A phase left early abandons the game; the host tells the guest so.
    int settle(int result)
    {
        if (result < 0 && link_.is_host)
            decide(GAME_ABANDONED);
        return result;
    }

    void new_round()
    {
        if (link_.is_host) {
            const RoundSetup setup = draw_round_setup();
            set_up_round(player1_, player2_, terrain_, cam_, setup);
            Message round = message_of(MSG_ROUND);
            round.round = setup;
            link_.send(round);
            return;
        }
        // The guest shows the field as it stands until the host's set-up comes; the end
        // of the match ends the wait, and the flight that follows sees it.
        Message round;
        const LeaveTest left = leave();
        while (!inbox_.take(MSG_ROUND, round)) {
            if (left())
                return;
            draw_flight_frame(player1_, player2_, terrain_, cam_);
        }
        set_up_round(player1_, player2_, terrain_, cam_, round.round);
    }

    int aim(int player)
    {
        Cannon &active = gun(player);
        if (player == me_) {
            Seat seat = relaying_seat(link_, active);
            return settle(aim_turn(player1_, player2_, terrain_, cam_, player, seat, leave()));
        }
        const auto remote = std::make_shared<RemoteAim>();
        Seat seat = remote_seat(inbox_, active, remote);
        const int aimed = aim_turn(player1_, player2_, terrain_, cam_, player, seat, leave());
        // The panel came within half a step; the shot flies from the very values fired.
        if (aimed == 0)
            set_values(active, remote->target);
        return settle(aimed);
    }

    int fire(int player)
    {
        if (link_.is_host) {
            // The host's word, from the final values: the flight stepped tick by tick.
            const Cannon &shooter = gun(player), &target = gun(3 - player);
            const ShotEnd end = fly_shot(shooter.x, shooter.z, values_of(shooter),
                                         {target.x, target.z, terrain_.wall_height}, player);
            Message word = message_of(MSG_SHOT_END);
            word.end = outcome_of(end);
            link_.send(word);
            const int result = settle(::fire(player1_, player2_, terrain_, cam_, player,
                                             [end](const Shot &, const ShotTarget &, int, ShotEnd &decided) {
                                                 decided = end;
                                                 return true;
                                             },
                                             leave()));
            if (result == 1)
                decide(player == 1 ? PLAYER1_WON : PLAYER2_WON);
            return result;
        }
        const int result = ::fire(player1_, player2_, terrain_, cam_, player,
                                  [this](const Shot &, const ShotTarget &, int, ShotEnd &decided) {
                                      Message word;
                                      if (!inbox_.take(MSG_SHOT_END, word))
                                          return false;
                                      decided = end_of(word.end);
                                      return true;
                                  },
                                  leave());
        return result == 1 ? host_word_on_win() : result;
    }

    // A winning shot on the guest counts once the host has said the game was won: the
    // host may have abandoned it in the last moments of the burst.
    int host_word_on_win()
    {
        const LeaveTest left = leave();
        Message word;
        while (!inbox_.take(MSG_GAME_END, word)) {
            if (left())
                return -1;
            rest(1);
        }
        return 1;
    }

    // Each machine dismisses its own result screen; the next game waits for both. Any
    // wait is left by the match's end from afar, and the second also by ESC: on the
    // host that abandons the match, on the guest it asks the host to.
    void write_result(int player1_score, int player2_score, int winner)
    {
        // The match ended on the last result screen: its standings were shown there.
        if (left_at_result_)
            return;
        clear_keybuf();
        draw_result_screen(player1_score, player2_score, winner);
        // The standings of a match that has just ended wait for this player's key alone.
        const bool over = decided_abandon_ || ended_elsewhere();
        const auto ended = [this, over] {
            if (!over && ended_elsewhere())
                left_at_result_ = true;
            return left_at_result_;
        };
        if (!wait_result_dismissed(ended) || over)
            return;
        link_.send(message_of(MSG_RESULT_DONE));
        Notice notice;
        EscPress esc;
        Message done;
        while (!inbox_.take(MSG_RESULT_DONE, done)) {
            if (close_requested || ended())
                return;
            if (esc.pressed())
                leave_at_result();
            notice.draw("Waiting for " + other_player(link_), "to go on from the result");
        }
    }

    void leave_at_result()
    {
        if (!link_.is_host) {
            ask_to_abandon();
            return;
        }
        decide(GAME_ABANDONED);
        left_at_result_ = true;
    }
};

void play_match_with(NetLink &link, menu_choice choice, uint16_t match, Cannon &player1,
                     Cannon &player2, Ground &terrain, Camera &cam)
{
    NetMatch net_match(link, match, player1, player2, terrain, cam);
    bool quit = false;
    play_match(choice, player1.score, player2.score, quit, net_match.phases());
}

// The host's status line: who has joined, or whom it waits for (and how to reach it, when
// its router was asked) and what last happened.
std::string host_status(NetLink &link, const PortMapping *router, std::string &news)
{
    const std::string fresh = link.take_news();
    if (!fresh.empty())
        news = fresh;
    if (link.state() == LINK_PLAYING) {
        news.clear();
        return "player 2 has joined from " + link.peer_address();
    }
    const std::string waiting = router ? router_status_line(router->report())
                                       : "waiting for player 2 on port " + std::to_string(link.port);
    return news.empty() ? waiting : news + " - " + waiting;
}

// A match chosen before anyone joined waits for a guest; ESC goes back to the menu.
bool wait_for_guest(NetLink &link, const PortMapping *router, std::string &news)
{
    Notice notice;
    EscPress esc;
    while (link.state() != LINK_PLAYING) {
        if (esc.pressed())
            return false;
        notice.draw(host_status(link, router, news), "ESC returns to the menu");
    }
    return true;
}

void host_game(NetLink &link, const PortMapping *router, Cannon &player1, Cannon &player2,
               Ground &terrain, Camera &cam)
{
    std::string news;
    TextLine status;
    uint16_t matches = 0;
    for (;;) {
        // Player 2 is the guest, whatever config.txt says of this keyboard's games.
        player2_choice guest = PLAYER2_PERSON;
        const menu_choice choice =
            menu(guest, [&] { return status.show(host_status(link, router, news)); });
        if (choice == CHOICE_EXIT)
            return;
        if (!wait_for_guest(link, router, news))
            continue;
        ++matches;
        Message match = message_of(MSG_MATCH);
        match.choice = static_cast<uint8_t>(choice);
        match.match = matches;
        link.send(match);
        play_match_with(link, choice, matches, player1, player2, terrain, cam);
    }
}

// The guest until it leaves with ESC (nothing to say) or loses the host (why).
std::string guest_game(NetLink &link, const LaunchOptions &options, Cannon &player1,
                       Cannon &player2, Ground &terrain, Camera &cam)
{
    Notice notice;
    EscPress esc;
    const std::string host = options.address + ":" + std::to_string(options.port);
    const auto give_up = std::chrono::steady_clock::now() + CONNECT_PATIENCE;
    while (link.state() == LINK_CONNECTING) {
        if (esc.pressed())
            return "";
        if (std::chrono::steady_clock::now() > give_up)
            return "Cannot reach the host " + host;
        notice.draw("Connecting to " + host, "ESC leaves");
    }
    for (;;) {
        Message message;
        // Whatever the host sent before its next match belongs to the last one.
        while (link.receive(message) && message.type != MSG_MATCH) {
        }
        if (message.type == MSG_MATCH && link.state() == LINK_PLAYING) {
            link.send(message);   // the answer: all that follows is this match's
            play_match_with(link, static_cast<menu_choice>(message.choice), message.match,
                            player1, player2, terrain, cam);
            esc = EscPress();
            continue;
        }
        if (link.state() != LINK_PLAYING)
            return link.problem();
        if (esc.pressed())
            return "";
        notice.draw("Waiting for player 1 to choose a match", "ESC leaves");
    }
}

} // namespace

std::string play_network(const LaunchOptions &options, const PortMapping *router,
                         Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam)
{
    try {
        NetLibrary library;
        std::unique_ptr<NetLink> link = options.mode == LAUNCH_HOST
                                            ? NetLink::host(options.port)
                                            : NetLink::join(options.address, options.port);
        std::string last_words;
        if (link->is_host)
            host_game(*link, router, player1, player2, terrain, cam);
        else
            last_words = guest_game(*link, options, player1, player2, terrain, cam);
        return last_words;
    } catch (const init_error &error) {
        return error.first + error.second;
    }
}
