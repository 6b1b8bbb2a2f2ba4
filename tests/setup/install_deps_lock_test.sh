#!/usr/bin/env bash
# Guards against scripts/install-deps.sh failing at once when another program holds the
# package manager's lock: it must wait, say so, and go on when the lock is free. A lock file
# in a scratch folder stands for dpkg's; the dry run prints the apt-get commands it would run.
set -u
src="${QVN_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}"
command -v flock >/dev/null || { echo "flock missing"; exit 77; }
dir="$(mktemp -d)" || { echo "FAIL: no scratch folder"; exit 1; }
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$dir/out"; exit 1; }

lock="$dir/lock-frontend"
touch "$lock"
# The holder keeps the lock until it is killed (--no-fork: the lock dies with it).
flock --no-fork "$lock" sleep 600 &
holder=$!
for _ in $(seq 200); do ! flock -n "$lock" true && break; sleep 0.05; done
flock -n "$lock" true && fail "the holder did not take the lock"

# A package that is surely missing, so the script has something to install.
QVN_DPKG_LOCKS="$lock" QVN_DEPS_DRY_RUN=1 QVN_LOCK_WAIT=100 QVN_DEPS_EXTRA=qvn-test-absent-package \
  bash "$src/scripts/install-deps.sh" >"$dir/out" 2>&1 &
installer=$!
for _ in $(seq 400); do grep -q "waiting for it" "$dir/out" && break; sleep 0.05; done
grep -q "The package manager is busy (process $holder sleep); waiting for it" "$dir/out" ||
  fail "no word of the busy lock"
kill -0 "$installer" 2>/dev/null || fail "it did not wait for the lock"
grep -q "dry run" "$dir/out" && fail "it went on while the lock was held"

kill "$holder"; wait "$holder" 2>/dev/null; holder=""
wait "$installer" || fail "it failed after the lock was released"
grep -q "The package manager is free after" "$dir/out" || fail "no word of the free lock"
grep -q "dry run: apt-get -o DPkg::Lock::Timeout=[0-9]* install .*qvn-test-absent-package" "$dir/out" ||
  fail "no install after the wait"

# A lock that stays held: the script gives up after its wait, with a message, status 1.
flock --no-fork "$lock" sleep 600 &
holder=$!
for _ in $(seq 200); do ! flock -n "$lock" true && break; sleep 0.05; done
QVN_DPKG_LOCKS="$lock" QVN_DEPS_DRY_RUN=1 QVN_LOCK_WAIT=1 QVN_DEPS_EXTRA=qvn-test-absent-package \
  bash "$src/scripts/install-deps.sh" >"$dir/out" 2>&1
[ $? -eq 1 ] || fail "a lock held past the wait did not end with status 1"
grep -q "still busy after 1 s" "$dir/out" || fail "no word of giving up"
echo PASS
