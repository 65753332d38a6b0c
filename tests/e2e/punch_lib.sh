# Two friends on two home networks in the NAT lab of nat_lab.sh, each game in its home's
# namespace and asking the lab's STUN servers only: the host hosts and prints its invite
# code, the guest joins by it and prints its reply code, the host's player types that into
# the field of the host's hosting screen, and the two play a single game. Sourced by the tests of hole punching
# after net_lib.sh and nat_lab.sh.

STUN_OPTIONS="--stun $STUN_1 --stun $STUN_2"
# The host's menu status line across the whole window: a guest's address may stand anywhere.
STATUS_W=800
# The codes as the games print them, in groups of four symbols with dashes: an invite code
# of nineteen symbols and a reply code of twenty-one, as IPv4 alone gives them.
INVITE_SHAPE='[0-9A-Z]{4}(-[0-9A-Z]{4}){3}-[0-9A-Z]{3}'
REPLY_SHAPE='([0-9A-Z]{4}-){5}[0-9A-Z]'
# What a host says where no punch can reach the guest: that its port be forwarded, or
# player 2's router map one.
WHAT_WORKS_INSTEAD='forward UDP port [0-9]* here.*player 2'
# A line of this side's standard output that begins with this text; whether there is one.
says() { grep -m1 "^$1" "$SCRATCH/stdout"; }
has_said() { grep -q "^$1" "$SCRATCH/stdout"; }
what_works_instead() { grep -i "$WHAT_WORKS_INSTEAD" "$SCRATCH/stdout"; }

# The host at home, asking the lab's STUN servers (and its router, with ASK_ROUTER set):
# its invite code lands in INVITE. A host that says what works instead fails the test at
# once.
host_hosts() {
    GAME_NETNS=$LAB-home NET_OPTIONS=$STUN_OPTIONS start_side host FIXED_RAND=0,0,0,0,0,0
    wait_for_hosting_screen
    wait_until "the host's invite code" eval 'has_said "Invite code: " || what_works_instead >/dev/null'
    has_said "Invite code: " || fail "the host gave no invite code; it said: $(what_works_instead)"
    local line
    line=$(says "Invite code: ")
    INVITE=$(sed -En "s/^Invite code: ($INVITE_SHAPE)( .*)?\$/\\1/p" <<<"$line")
    [ -n "$INVITE" ] || fail "the host's invite line reads: $line"
    note "the host printed: $line"
}

guest_joins() {
    GAME_NETNS=$LAB-${GUEST_NS:-ghome} NET_OPTIONS=$STUN_OPTIONS GUEST_JOINS=$INVITE start_side guest
}

# This side's window, grabbed until two grabs in a row agree; the picture is FRAME.
steady_frame() {
    grab
    cp "$FRAME" "$SCRATCH/frame_before.png"
    grab
    same_picture "$FRAME" "$SCRATCH/frame_before.png"
}
steady_status_line() {  # name
    status_line "$1"
    cp "$SCRATCH/status_$1.png" "$SCRATCH/status_before.png"
    status_line "$1"
    same_picture "$SCRATCH/status_$1.png" "$SCRATCH/status_before.png"
}

# The guest is in: its notice says it waits for the host to choose a match (the reply
# code's screen is a notice too, in the same blue).
guest_waiting() { guest_waits_for_a_match; }

# Exit on the host's menu: exit code 0 and the goodbye text after whatever it printed
# before; the guest is told that player 1 has left.
both_leave() {
    side host
    click_exit
    wait_for_exit
    [ "$GAME_RC" = 0 ] || fail "the host ended with exit code $GAME_RC"
    grep -q "Thank you for playing" "$SCRATCH/stdout" || fail "the host said: $(cat "$SCRATCH/stdout")"
    side guest
    wait_for_exit
    [ "$(tail -n1 "$SCRATCH/stdout")" = "Player 1 has left" ] || fail "the guest said: $(cat "$SCRATCH/stdout")"
}

# The single game of test_net_internet.sh: the host's first numbers make both starting
# aims hit, so player 1's shot wins it.
play_single_game() {
    side host
    choose "$SINGLE_GAME"
    wait_until "player 1's panel on the host" panel_of 1
    side guest
    wait_until "player 1's panel on the guest" panel_of 1
    side host
    fire_with_space
    local s
    for s in guest host; do
        side $s
        wait_until "the result screen on the $s" result_screen_shown
        save_frame "${s}_result_$1"
        expect_result_scores 1 0
        expect_winner_line 1
    done
    note "$1: both show 1 - 0, PLAYER 1 WINS!"
    side guest
    dismiss_result
    side host
    dismiss_result
    wait_until "the host's menu after the result" back_in_menu
}

# The guest joins by the host's code and prints its reply code (it lands in REPLY); it is
# typed into the host's window and Enter pressed. The guest must be in within 5 s of Enter,
# and not before: the time from the press to the guest's waiting screen is judged by the
# grabs on either side of the change, and the later bound must hold. BEFORE_TYPING, when
# set, is a command run on the host's side just before the reply code is typed.
join_by_reply_code() {  # row
    host_hosts
    wait_until "the host's status line to settle" steady_status_line before_reply
    guest_joins
    wait_until "the guest's reply code" has_said "Reply code: "
    local line
    line=$(says "Reply code: ")
    REPLY=$(sed -En "s/^Reply code: ($REPLY_SHAPE)  \(player 1 types it into the host's window\)\$/\\1/p" <<<"$line")
    [ -n "$REPLY" ] || fail "the guest's reply line reads: $line"
    note "the guest printed: $line"
    wait_until "the guest's screen to settle" steady_frame
    save_frame "guest_reply_code_$1"
    guest_waiting && fail "the guest is in before the host has its reply code"

    side host
    park_pointer
    [ -n "${BEFORE_TYPING:-}" ] && $BEFORE_TYPING
    xdotool type --delay 120 "$REPLY"
    wait_until "the host's reply field to show what was typed" status_line_is_not before_reply
    wait_until "the host's status line to settle" steady_status_line typed
    save_frame "host_reply_typed_$1"
    side guest
    guest_waiting && fail "the guest is in before Enter on the host"
    side host
    local pressed=$EPOCHREALTIME took
    press_key Return
    side guest
    took=$(wait_until_timed "the guest to be in after Enter" "$pressed" guest_waiting)
    awk -v t="${took#* }" 'BEGIN { exit !(t <= 5) }' ||
        fail "the guest was in between $took s after Enter, not within 5 s"
    side host
    wait_until "the host's menu once player 2 has joined" host_menu_shown
    remember_menu
    note "$1: reply code typed, Enter; the guest was in between $took s after it"
}
