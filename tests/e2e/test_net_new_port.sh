# A host whose router gives it a new outside port while its invite code is on screen. The
# host asks its STUN server (coturn, on 127.0.0.1) through the tests' own relay (UDP_RELAY),
# whose port coturn sees as the host's outside port; the test then moves the relay to a new
# port, as a router that forgot an idle mapping would. Within one keepalive (15 s) the host
# says that the router gave it a new port and prints a second invite code, another than the
# first, and its hosting screen changes.
source "$SOURCE_DIR/tests/e2e/net_lib.sh"

[ -x "${UDP_RELAY:-}" ] || fail "UDP_RELAY is not set to the relay program"
command -v turnserver >/dev/null || fail "coturn's turnserver is not installed"

WORK_DIR=$(mktemp -d)
STUN_PORT=$(free_udp_port)
turnserver -n --stun-only -L 127.0.0.1 -p "$STUN_PORT" --no-cli --no-tls --no-dtls --no-tcp \
    --log-file "$WORK_DIR/turnserver.log" --simple-log --no-stdout-log \
    --pidfile "$WORK_DIR/turnserver.pid" --db "$WORK_DIR/turndb" >/dev/null 2>&1 &
STUN_PID=$!
mkfifo "$WORK_DIR/commands"
"$UDP_RELAY" 0 "$STUN_PORT" <"$WORK_DIR/commands" >"$WORK_DIR/said" 2>"$WORK_DIR/counts" &
RELAY_PID=$!
exec {RELAY_IN}>"$WORK_DIR/commands"
eval "net_cleanup_games() $(declare -f net_cleanup | tail -n +2)"
net_cleanup() {
    exec {RELAY_IN}>&-
    kill -TERM "$RELAY_PID" "$STUN_PID" 2>/dev/null
    wait "$RELAY_PID" "$STUN_PID" 2>/dev/null
    rm -rf "$WORK_DIR"
    net_cleanup_games
}
trap net_cleanup EXIT
wait_until "the relay to listen" grep -q '^ready ' "$WORK_DIR/said"
RELAY_PORT=$(sed -n 's/^ready //p' "$WORK_DIR/said")

codes() { grep '^Invite code: ' "$SCRATCH/stdout"; }
code_count() { codes | grep -c .; }
steady_status_line() {  # name
    status_line "$1"
    cp "$SCRATCH/status_$1.png" "$SCRATCH/status_before.png"
    status_line "$1"
    same_picture "$SCRATCH/status_$1.png" "$SCRATCH/status_before.png"
}

read_panel_height
host_DISPLAY=$DISPLAY
start_second_display
NET_OPTIONS="--stun 127.0.0.1:$RELAY_PORT" start_side host FIXED_RAND=0,0,0,0,0,0
wait_for_hosting_screen
wait_until "the host's invite code" eval '[ "$(code_count)" -ge 1 ]'
first=$(codes)
note "the host printed: $first"
wait_until "the host's hosting screen to settle" steady_status_line first_code

echo move >&"$RELAY_IN"
wait_until "the relay to move" grep -q '^moved ' "$WORK_DIR/said"
note "the relay $(grep '^moved ' "$WORK_DIR/said")"
E2E_TIMEOUT=$((15 + 30)) wait_until "a second invite code" eval '[ "$(code_count)" -ge 2 ]'
second=$(codes | sed -n 2p)
# The player is told why, just before the new code.
told=$(grep -B1 -F "$second" "$SCRATCH/stdout" | head -n1)
[[ $told == "The router gave this game a new port"* ]] || fail "before the new code the host said: $told"
note "the host said: $told"
[ "$second" != "$first" ] || fail "the second code is the first one again: $second"
note "then: $second"
wait_until "the host's hosting screen to change" status_line_is_not first_code
save_frame host_new_port

