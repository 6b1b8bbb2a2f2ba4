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
# No release is named: an optional package that this release does not have is said and left
# out (the fuzzing runtime: scripts/fuzz.sh then says that it skips, and why).
set -euo pipefail

# Grouped by what needs them: add a name to its group, or a new line for a new need.
pkgs=(
  cmake g++ make pkg-config                         # build
  libncurses-dev libsdl2-dev libpng-dev zlib1g-dev  # libraries of the programs
  libhamlib-dev libhamlib-utils                     # radios through Hamlib, rigctld for tests
  libsoapysdr-dev libliquid-dev libfftw3-dev        # SDR dongles: device layer, signal chain, FFTs
  console-setup-linux                               # the analyzer's bitmap fonts
  libgtest-dev tmux xvfb xauth libxtst6 python3     # tests (python3: the analyzer window's)
  man-db groff-base                                 # the manual pages' test
  dpkg-dev file                                     # the Debian package (cpack -G DEB)
  sensible-utils                                    # the shipped QVN.EDT's editor
  clang                                             # fuzzing
)
# Wanted where the release has them; the names follow the release's own LLVM.
optional=(
  libclang-rt-dev                                   # fuzzing: libFuzzer's runtime
)
read -r -a extra <<<"${QVN_DEPS_EXTRA:-}"
pkgs+=("${extra[@]}")

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# Known to the package lists as they are: there is a version to install.
known() { apt-cache policy "$1" 2>/dev/null | grep -q 'Candidate: [0-9]'; }
missing=()
for p in "${pkgs[@]}"; do installed "$p" || missing+=("$p"); done
# Optional ones the lists do not know are looked for again only after an update that the
# required ones need, so a release without them does not update at every run.
unknown=()
for p in "${optional[@]}"; do
  installed "$p" && continue
  if known "$p"; then missing+=("$p"); else unknown+=("$p"); fi
done
said_unknown() { for p in "${unknown[@]}"; do echo "This release has no package $p: left out."; done; }
if [ ${#missing[@]} -eq 0 ]; then
  said_unknown
  exit 0
fi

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

SUDO=""
[ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null && SUDO=sudo
# apt itself also waits for the lock that a new holder may have taken meanwhile.
left=$((wait_max > waited ? wait_max - waited : 1))
apt=($SUDO apt-get -o "DPkg::Lock::Timeout=$left")
apt_run() {
  if [ "${QVN_DEPS_DRY_RUN:-0}" = 1 ]; then echo "dry run: $*"; else "$@"; fi
}
apt_run "${apt[@]}" update -qq
left_out=("${unknown[@]}")
unknown=()
for p in "${left_out[@]}"; do
  if known "$p"; then missing+=("$p"); else unknown+=("$p"); fi
done
said_unknown
echo "Installing: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive apt_run "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
