#!/usr/bin/env bash
# Installs the Debian packages the suite needs, only those that are missing. When another
# program holds the package manager's lock (an update running in the background, another
# install), it waits for it, up to QVN_LOCK_WAIT seconds (default 300), and says so.
#
#   QVN_LOCK_WAIT=SECONDS  how long to wait for the lock
#   QVN_DEPS_EXTRA="P..."  packages wanted besides the suite's own
#   QVN_DEPS_DRY_RUN=1     wait for the lock as usual, then print the apt-get commands
#                          instead of running them (for checking the wait itself)
#   QVN_DPKG_LOCKS="F..."  the lock files to watch (default: those of dpkg and apt)
set -euo pipefail

# Grouped by what needs them: add a name to its group, or a new line for a new need.
pkgs=(
  cmake g++ make pkg-config                         # build
  libncurses-dev libsdl2-dev libpng-dev zlib1g-dev  # libraries of the programs
  libhamlib-dev libhamlib-utils                     # radios through Hamlib, rigctld for tests
  libsoapysdr-dev libliquid-dev libfftw3-dev        # SDR dongles: device layer, signal chain, FFTs
  console-setup-linux                               # the analyzer's bitmap fonts
  libgtest-dev tmux xvfb xauth libxtst6             # tests
  man-db groff-base                                 # the manual pages' test
  dpkg-dev file                                     # the Debian package (cpack -G DEB)
  sensible-utils                                    # the shipped QVN.EDT's editor
  clang libclang-rt-14-dev                          # fuzzing
)
read -r -a extra <<<"${QVN_DEPS_EXTRA:-}"
pkgs+=("${extra[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

wait_max="${QVN_LOCK_WAIT:-300}"
read -r -a locks <<<"${QVN_DPKG_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"

# "PID NAME" of a process holding a lock (fcntl, open-file or flock) on one of the lock
# files, from /proc/locks, which lists every kind; nothing when all are free.
lock_holder() {
  local f dev ino keys=""
  for f in "${locks[@]}"; do
    [ -e "$f" ] || continue
    dev=$(stat -L -c %d "$f") ino=$(stat -L -c %i "$f")
    # /proc/locks names a file as MAJOR:MINOR:INODE, the device numbers in hex.
    keys+=$(printf ' %02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$ino")
  done
  [ -n "$keys" ] || return 0
  awk -v keys="$keys" '
    BEGIN { n = split(keys, k, " "); for (i = 1; i <= n; i++) want[k[i]] = 1 }
    $2 == "->" { next }   # a waiter, not a holder
    { for (i = 1; i <= NF; i++) if ($i in want) { print $(i - 1); exit } }' /proc/locks |
    while read -r pid; do
      echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null || echo '?')"
    done
}

waited=0
holder="$(lock_holder)"
if [ -n "$holder" ]; then
  echo "The package manager is busy (process ${holder}); waiting for it, at most ${wait_max} s..."
  while [ -n "$holder" ]; do
    if [ "$waited" -ge "$wait_max" ]; then
      echo "The package manager is still busy after ${wait_max} s (process ${holder})." >&2
      echo "Let it finish (or stop it), then run this again." >&2
      exit 1
    fi
    sleep 1
    waited=$((waited + 1))
    holder="$(lock_holder)"
  done
  echo "The package manager is free after ${waited} s."
fi

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null && SUDO=sudo
# apt itself also waits for the lock that a new holder may have taken meanwhile.
left=$((wait_max > waited ? wait_max - waited : 1))
apt=($SUDO apt-get -o "DPkg::Lock::Timeout=$left")
if [ "${QVN_DEPS_DRY_RUN:-0}" = 1 ]; then
  echo "dry run: ${apt[*]} update -qq"
  echo "dry run: ${apt[*]} install -y -qq --no-install-recommends ${missing[*]}"
  exit 0
fi
"${apt[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
