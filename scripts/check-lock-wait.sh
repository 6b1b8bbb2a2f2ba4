#!/usr/bin/env bash
# Shows ./test.sh waiting for the package manager: another process holds
# /var/lib/dpkg/lock-frontend for 20 s while ./test.sh starts with a package to install (a name
# that does not exist, in a dry run, so nothing is installed). test.sh must say that it waits,
# go on when the lock is free, and pass.
#
#   scripts/check-lock-wait.sh [SECONDS]   (default 20)
#
# The lock is an flock(2) lock held by a `sleep`: it ends with that process, at the latest after
# SECONDS, whatever happens to this script; dpkg and apt, which lock with fcntl(2), are not held
# up by it.
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-20}"
lock=/var/lib/dpkg/lock-frontend
[ -e "$lock" ] || { echo "$lock is not there (no dpkg?)" >&2; exit 2; }
flock --no-fork --nonblock "$lock" sleep "$secs" &
holder=$!
trap 'kill "$holder" 2>/dev/null || true' EXIT
for _ in $(seq 100); do flock --nonblock "$lock" true 2>/dev/null || break; sleep 0.1; done
kill -0 "$holder" 2>/dev/null || { echo "could not take $lock" >&2; exit 2; }
echo "Holding $lock for $secs s (process $holder)."
start=$(date +%s)
QVN_DEPS_DRY_RUN=1 QVN_DEPS_EXTRA=qvn-lock-check-absent ./test.sh
echo "./test.sh passed, $(($(date +%s) - start)) s after the lock was taken."
