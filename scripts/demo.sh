#!/usr/bin/env bash
# The main job: Portena against the simulated reader, from a clean checkout.
#   scripts/demo.sh            install what is missing, build, prepare demo-run/, start the
#                              simulated reader with the operator card on it, start Portena; type
#                              simulator commands here
#   scripts/demo.sh --shots    the same without a person: log in by itself (xdotool), take
#                              screenshots into demo-run/, and stop
#   scripts/demo.sh --probe    open the simulated reader through the real serial path with
#                              orvex-probe instead of Portena
#   scripts/demo.sh --site     two desks on one site: a throwaway PostgreSQL server holding the
#                              rooms table and the card register, and two Portena windows, each
#                              with its own simulated reader
# Without a display it runs under Xvfb and takes screenshots with ImageMagick's `import`.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
run="$root/demo-run"
mode="${1:-}"
case "$mode" in "" | --shots | --probe | --site) ;; *) echo "usage: $0 [--shots | --probe | --site]" >&2; exit 2 ;; esac
shots=0
[ "$mode" = "--shots" ] && shots=1

# The operator card: number 4660 (bytes 12 34 in block 64), sector 16 locked with this key A,
# which the reader holds in key slot 5.
admincard=4660
operator_key=4F5045524154

say() { printf '\033[1m%s\033[0m\n' "$*"; }

# --- build ---
"$root/scripts/install-deps.sh"
say "Building into $build (the first run takes a few minutes)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target Portena orvex-readersim orvex-probe

# --- working directory: settings, rooms database, card images ---
rm -rf "$run"
mkdir -p "$run"
cat >"$run/settings.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<portena>
  <appname>Portena - demo</appname>
  <admincard>$admincard</admincard>
  <numberofrights>0</numberofrights>
  <starthour>8</starthour>
  <startminute>0</startminute>
  <finalhour>16</finalhour>
  <finalminute>30</finalminute>
  <daysofweek>5</daysofweek>
  <sqlitedbase>
    <dbname>rooms.db</dbname>
    <dbpath>$run/rooms.db</dbpath>
    <tableroom>sobe</tableroom>
  </sqlitedbase>
</portena>
XML
"$root/scripts/create-rooms-db.sh" "$run/rooms.db" 12:1:4 14:5:6 101:20:22 102:23:24 201:30:35 >/dev/null

# A MIFARE Classic 4K image (block 64 exists from 2K up): 32 sectors of 4 blocks, then 8 of 16.
# Every trailer holds the transport keys and access bits; sector 16's key A is the operator key.
hex_bytes() { local h="$1" out=""; while [ -n "$h" ]; do out+="\\x${h:0:2}"; h="${h:2}"; done; printf '%b' "$out"; }
make_operator_card() {
  local block trailer zero=00000000000000000000000000000000
  for ((block = 0; block < 256; block++)); do
    if ((block < 128)); then trailer=$(((block % 4) == 3)); else trailer=$((((block - 128) % 16) == 15)); fi
    if ((block == 0)); then
      hex_bytes 04A1B2C3D418020046594D5F5350524F  # UID, BCC, SAK, ATQA, maker bytes
    elif ((block == 64)); then
      hex_bytes 00001234000000000000000000000000  # card number in bytes 2 and 3
    elif ((block == 67)); then
      hex_bytes "${operator_key}FF078069FFFFFFFFFFFF"
    elif ((trailer)); then
      hex_bytes FFFFFFFFFFFFFF078069FFFFFFFFFFFF
    else
      hex_bytes "$zero"
    fi
  done
}
make_operator_card >"$run/operator-card.bin"
[ "$(stat -c %s "$run/operator-card.bin")" -eq 4096 ] || { echo "operator card image has the wrong size" >&2; exit 1; }

# --- processes (each stopped by its own id at the end) ---
pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

wait_for() {  # wait_for PATTERN FILE: up to 10 s
  for _ in $(seq 100); do grep -q "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done
  echo "demo: '$1' did not appear in $2:" >&2
  cat "$2" >&2
  exit 1
}
# start_reader NAME FD: a simulated reader reading commands from a FIFO that this script keeps
# open on FD, so it runs until the end; its pseudo-terminal lands in $port, the operator card on it.
start_reader() {
  mkfifo "$run/$1.in"
  eval "exec $2<>\"\$run/\$1.in\""
  "$build/bin/orvex-readersim" <"$run/$1.in" >"$run/$1.out" 2>&1 &
  pids+=($!)
  wait_for '^PORT ' "$run/$1.out"
  port="$(sed -n 's/^PORT //p' "$run/$1.out" | head -1)"
  echo "key 5 $operator_key" >&"$2"
  echo "dump 22 $run/operator-card.bin" >&"$2"
  wait_for '^OK card 22:04A1B2C3' "$run/$1.out"
}

# start_display SIZE: without a display, an Xvfb of that size; headless tells which it is.
headless=0
start_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  local display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 "$1" -nolisten tcp >"$run/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$display"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  headless=1
}

if [ "$mode" = "--site" ]; then
  # One PostgreSQL server for the site (the tests' throwaway cluster: roles desk1 and desk2 in
  # portena_desk, the site schema, passwords only in its PGPASSFILE), rooms put in by its owner.
  say "Starting a throwaway PostgreSQL server for the site"
  eval "$("$root/scripts/pg-test-cluster.sh" start)"
  cluster_stop() { "$root/scripts/pg-test-cluster.sh" stop "$PORTENA_PG_CLUSTER"; }
  trap 'cleanup; cluster_stop' EXIT INT TERM
  psql -X -q -h "$PORTENA_PG_SOCKET" -p "$PORTENA_PG_PORT" -U "$PORTENA_PG_OWNER" \
    -d "$PORTENA_PG_DATABASE" -c "INSERT INTO sobe (BrojSobe, PrviCitac, ZadnjiCitac) VALUES
      (12, 1, 4), (14, 5, 6), (101, 20, 22), (102, 23, 24), (201, 30, 35)"
  start_display 1600x900x24
  desks=()
  for n in 1 2; do
    start_reader "reader$n" $((n + 2))
    mkdir -p "$run/desk$n"
    sed -e "s#<appname>Portena - demo</appname>#<appname>Portena - demo - PULT-$n</appname>#" \
      -e "s#</portena>#  <sitedatabase driver=\"QPSQL\" host=\"$PORTENA_PG_HOST\" port=\"$PORTENA_PG_PORT\" name=\"$PORTENA_PG_DATABASE\" user=\"desk$n\" desk=\"PULT-$n\"/>\n</portena>#" \
      "$run/settings.xml" >"$run/desk$n/settings.xml"
    (cd "$run/desk$n" && ORVEX_SERIAL_PORTS="$port" exec "$build/bin/Portena") >"$run/desk$n/portena.log" 2>&1 &
    pids+=($!)
    desks+=($!)
  done
  say "Two desks (PULT-1, PULT-2) on one PostgreSQL server (port $PORTENA_PG_PORT), display $DISPLAY"
  cat <<HELP

Each desk has its own simulated reader with the operator card on it: press LOGOVANJE in both login
windows. Rooms changed at one desk show at the other when its SOBE window opens; a change made from
an outdated list is refused. DNEVNIK lists every card operation of both desks.
Type "1 COMMAND" or "2 COMMAND" to send a simulator command to desk 1's or desk 2's reader
(blank, remove, operator as in the plain demo; help, status, ...), "quit" to end.
HELP
  while kill -0 "${desks[0]}" 2>/dev/null || kill -0 "${desks[1]}" 2>/dev/null; do
    status=0
    read -r -t 1 -p "site> " target line || status=$?
    if ((status > 128)); then [ -t 0 ] && echo; continue; fi
    ((status == 0)) || { wait "${desks[@]}" 2>/dev/null || true; break; }
    [ "$target" = quit ] && break
    case "$target" in 1 | 2) ;; *) echo "start with 1 or 2"; continue ;; esac
    case "$line" in
      blank) line="card 22 04B1C2D3" ;;
      operator) line="dump 22 $run/operator-card.bin" ;;
    esac
    echo "$line" >&"$((target + 2))"
    sleep 0.2
    tail -n 3 "$run/reader$target.out"
  done
  say "Demo ended."
  exit 0
fi

start_reader readersim 3
send() { echo "$1" >&3; }

if [ "$mode" = "--probe" ]; then
  say "Simulated reader on $port"
  ORVEX_SERIAL_PORTS="$port" "$build/bin/orvex-probe"
  exit
fi

start_display 1024x768x24

(cd "$run" && ORVEX_SERIAL_PORTS="$port" exec "$build/bin/Portena") >"$run/portena.log" 2>&1 &
portena=$!
pids+=("$portena")

screenshot() {  # screenshot NAME
  import -window root "$run/$1.png" && echo "  screenshot: $run/$1.png"
}
login_window() { xdotool search --sync --onlyvisible --name '^- Logovanje -$' 2>/dev/null | head -1; }
press_login() {
  local window
  window="$(login_window)"
  [ -n "$window" ] || return 1
  # LOGOVANJE sits in the upper half of the login window.
  xdotool mousemove --window "$window" 158 40 click 1
}

say "Simulated reader on $port; Portena runs in $run (log: $run/portena.log)"
if ((headless)); then
  say "No display: Portena runs on Xvfb $DISPLAY. Screenshots go into $run/."
  echo "  See it live from another shell: DISPLAY=$DISPLAY import -window root /tmp/portena.png"
fi

if ((shots)); then
  command -v xdotool >/dev/null || { echo "demo --shots needs xdotool (scripts/install-deps.sh)" >&2; exit 1; }
  login_window >/dev/null
  sleep 1.8  # two polling ticks: the reader is open
  screenshot 1-login
  # An attempt made before the reader is open fails and says so; press again then.
  for attempt in 1 2 3 4 5; do
    press_login
    timeout 5 xdotool search --sync --onlyvisible --name '^Portena - demo$' >/dev/null && break
    ((attempt < 5)) || { echo "the login did not succeed; see $run/portena.log" >&2; exit 1; }
  done
  sleep 1.7
  screenshot 2-main-window
  # Right 1 for room 12 and today's period onto the card, then both read back on the preview page.
  main="$(xdotool search --onlyvisible --name '^Portena - demo$' | head -1)"
  click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep 0.5; }
  click 321 323  # POSTAVI PRAVA
  click 629 323  # POSTAVI VREMENA
  click 75 68    # PREGLED
  click 688 16   # PROCITAJ PRAVA
  click 688 326  # PERIOD VAZENJA
  screenshot 3-right-read-back
  send "remove"
  sleep 1.7
  screenshot 4-no-card
  say "Done. Screenshots are in $run/."
  exit 0
fi

((headless)) && { sleep 2; screenshot 1-login; }
cat <<HELP

The login window is up with the operator card (number $admincard) on the reader: press LOGOVANJE.
Type simulator commands here (answers follow); shortcuts:
  blank      swap in a blank card (MIFARE Classic 4K, transport keys)
  operator   lay the operator card on again
  remove     take the card off
  shot       take a screenshot into demo-run/ (under Xvfb)
  login      press LOGOVANJE (needs xdotool)
  quit       end the demo (closing Portena ends it too)
Other commands: help (the simulator's own list), status, signals, log.
HELP

shown=$(wc -l <"$run/readersim.out")
count=0
while kill -0 "$portena" 2>/dev/null; do
  status=0
  read -r -t 1 -p "simulator> " line || status=$?
  if ((status > 128)); then  # no command within a second: look at Portena again
    [ -t 0 ] && echo
    continue
  elif ((status != 0)); then  # end of input: run until Portena ends
    wait "$portena" || true
    break
  fi
  case "$line" in
    quit | exit) break ;;
    blank) send "card 22 04B1C2D3" ;;
    operator) send "dump 22 $run/operator-card.bin" ;;
    shot) count=$((count + 1)); screenshot "shot-$count"; continue ;;
    login) press_login || echo "no login window"; continue ;;
    "") continue ;;
    *) send "$line" ;;
  esac
  sleep 0.2
  tail -n +"$((shown + 1))" "$run/readersim.out"
  shown=$(wc -l <"$run/readersim.out")
done
say "Demo ended."
