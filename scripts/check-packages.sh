#!/usr/bin/env bash
# The Debian packages as a user gets them: built with dpkg-buildpackage from a clean copy of the
# tree (the files git tracks or would track, nothing built), checked by lintian (an error fails),
# installed with apt-get, run from /usr (orvex against the simulated reader, a C program built with
# pkg-config and one with find_package(Orvex), the Python package, Portena from its desktop entry
# under Xvfb up to its login window), then purged, after which nothing of theirs may be left.
#   scripts/check-packages.sh [work-dir]   (default build-deb; apt-get needs root or sudo)
# The tests ran before on the same tree: the packages are built with DEB_BUILD_OPTIONS=nocheck.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(realpath -m "${1:-build-deb}")
packages=(liborvex1x1 liborvex1x-dev orvex-tools portena python3-orvex)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
t0=$(date +%s)
step() { echo "== $1 ($(($(date +%s) - t0)) s)"; }

rm -rf "$work"
mkdir -p "$work/src"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$work/src"

step "dpkg-buildpackage -b -us -uc"
if ! (cd "$work/src" && DEB_BUILD_OPTIONS="nocheck noddebs parallel=$(nproc)" dpkg-buildpackage -b -us -uc) \
  >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  echo "the packages did not build (log: $work/build.log)"
  exit 1
fi
step "packages built"
for deb in "$work"/*.deb; do
  printf '%-48s %8s bytes\n' "$(basename "$deb")" "$(stat -c %s "$deb")"
done

step "lintian"
lintian --fail-on error --display-level '>=warning' "$work"/*.changes

step "apt-get install"
cleanup() {
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 purge -y -q "${packages[@]}" >/dev/null 2>&1 || true
  if [ -n "${sim:-}" ]; then exec 3>&-; kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
}
trap cleanup EXIT
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "$work"/*.deb >"$work/install.log"
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" | grep -q 'install ok installed' || { echo "$p is not installed"; exit 1; }
done

step "run from /usr"
fail=0
check() { echo "  $1"; shift; if ! "$@"; then echo "  FAILED"; fail=1; fi; }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# Our driver layer lies in the library's private directory and nowhere public.
public=$(find /usr/lib /usr/lib/"$multiarch" /usr/include -maxdepth 1 \( -name 'libftd2xx.so*' -o -name 'ftd2xx*.h' \) -print)
check "no libftd2xx.so or ftd2xx.h in a public directory" test -z "$public"
check "libOrvex1x.so.1 finds libftd2xx.so through its run path" \
  sh -c "ldd /usr/bin/orvex | grep -qE '=> (/usr)?/lib/$multiarch/orvex/libftd2xx.so '"
# LD_LIBRARY_PATH comes before the run path: FTDI's own libftd2xx.so can be put in front of ours.
mkdir -p "$work/vendor"
cp "/usr/lib/$multiarch/orvex/libftd2xx.so" "$work/vendor/"
check "LD_LIBRARY_PATH puts another libftd2xx.so first" \
  sh -c "LD_LIBRARY_PATH='$work/vendor' ldd /usr/bin/orvex | grep -q '$work/vendor/libftd2xx.so'"
check "orvex --version" sh -c '/usr/bin/orvex --version'

# The simulated reader reads its commands from a FIFO held open here. It waits for a frame's rest as
# long as it takes (--idle-ms 0), so that a busy machine does not cut frames.
mkfifo "$work/readersim.in"
exec 3<>"$work/readersim.in"
/usr/bin/orvex-readersim --idle-ms 0 <"$work/readersim.in" >"$work/readersim.out" 2>&1 &
sim=$!
wait_for() {
  for _ in $(seq 100); do grep -q "$1" "$work/readersim.out" && return 0; sleep 0.1; done
  echo "'$1' did not appear:" >&2; cat "$work/readersim.out" >&2; exit 1
}
wait_for '^PORT '
export ORVEX_SERIAL_PORTS
ORVEX_SERIAL_PORTS=$(sed -n 's/^PORT //p' "$work/readersim.out" | head -1)
echo "card 21 04A1B2C3" >&3
wait_for '^OK card'
check "orvex card" sh -c '/usr/bin/orvex card | grep "UID 04A1B2C3"'
check "orvex dump" sh -c "/usr/bin/orvex dump -o '$work/card.bin' && test \$(stat -c %s '$work/card.bin') -eq 1024"
check "orvex-probe" sh -c '/usr/bin/orvex-probe | grep -q "UID 04A1B2C3"'

examples=/usr/share/doc/liborvex1x-dev/examples
# shellcheck disable=SC2046
check "a C program built with pkg-config orvex" sh -c "cc -std=c99 -Wall -Wextra -Werror $examples/list_readers.c \
  -o '$work/list_readers' \$(pkg-config --cflags --libs orvex) && '$work/list_readers' >/dev/null"
check "pkg-config paths" test "$(pkg-config --variable=includedir orvex | xargs realpath)" = /usr/include
check "the examples built with find_package(Orvex)" sh -c "cmake -S $examples -B '$work/examples' -G Ninja \
  -DCMAKE_C_FLAGS='-Wall -Wextra -Werror' >/dev/null && cmake --build '$work/examples' >/dev/null && \
  '$work/examples/list_readers' >/dev/null"
# Debian's python3, from a directory that holds no other orvex package.
check "python3: import orvex, the library's version" sh -c "cd '$work' && /usr/bin/python3 -c 'import orvex; print(\"   \", orvex.version(), orvex.library_path())'"
check "the Python example" sh -c "cd '$work' && /usr/bin/python3 /usr/share/doc/python3-orvex/examples/read_card.py | grep 04A1B2C3"

# Portena from its desktop entry, with the operator's settings in ~/.config/portena and an empty
# working directory: the login window must come up (no settings box before it).
desktop=/usr/share/applications/org.orvex.Portena.desktop
desktop-file-validate "$desktop"
appstreamcli validate --no-net /usr/share/metainfo/org.orvex.Portena.metainfo.xml >/dev/null
home=$work/home
mkdir -p "$home/.config/portena" "$home/desk"
/usr/share/portena/create-rooms-db.sh "$home/rooms.db" 12:1:4 >/dev/null
sed -e "s|<dbpath>.*</dbpath>|<dbpath>$home/rooms.db</dbpath>|" /usr/share/doc/portena/examples/settings.xml \
  >"$home/.config/portena/settings.xml"
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | sed -e 's/ *%[fFuUdDnNickvm]//g')
cat >"$work/portena-login.sh" <<SH
cd "$home/desk"
HOME="$home" XDG_CONFIG_HOME= $exec_line >"$work/portena.log" 2>&1 &
desk=\$!
for _ in \$(seq 300); do
  if xdotool search --onlyvisible --name '^- Logovanje -\$' >/dev/null 2>&1; then kill \$desk; wait \$desk; exit 0; fi
  kill -0 \$desk 2>/dev/null || break
  sleep 0.2
done
echo "no login window in 60 s; windows shown:"
xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null || true
kill \$desk 2>/dev/null || echo "Portena ended"
cat "$work/portena.log"; exit 1
SH
check "Portena ($exec_line) shows its login window" xvfb-run -a -s '-screen 0 1280x1024x24' bash "$work/portena-login.sh"
[ $fail -eq 0 ] || exit 1

step "apt-get purge"
echo "quit" >&3
exec 3>&-
wait "$sim" 2>/dev/null || true
sim=
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 purge -y -q "${packages[@]}" >"$work/purge.log"
left=()
for deb in "$work"/*.deb; do
  while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] && left+=("$path")
  done < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')
done
for dir in "/usr/lib/$multiarch/orvex" /usr/include/orvex "/usr/lib/$multiarch/cmake/Orvex" /usr/share/portena \
  /usr/lib/python3/dist-packages/orvex; do
  [ -e "$dir" ] && left+=("$dir")
done
if [ ${#left[@]} -gt 0 ]; then printf 'left after purge: %s\n' "${left[@]}"; exit 1; fi
if dpkg -l "${packages[@]}" 2>/dev/null | grep -qE '^(ii|rc)'; then echo "packages still known to dpkg"; exit 1; fi
trap - EXIT
step "packages built, checked, installed, run and purged"
