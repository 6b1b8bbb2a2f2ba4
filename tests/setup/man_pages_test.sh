#!/usr/bin/env bash
# Guards against a manual page that man renders with warnings (a bad macro, an escape groff
# does not know, a line that cannot be set), and against a program installed without its page:
# the build is installed into a scratch folder and every program there must have one.
set -u
src="${QVN_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}"
build="${QVN_BUILD:-$src/build}"
command -v man >/dev/null || { echo "man missing"; exit 77; }
dir="$(mktemp -d)" || { echo "FAIL: no scratch folder"; exit 1; }
trap 'rm -rf "$dir"' EXIT
bad=0

for page in "$src"/man/*.1; do
  for loc in C.UTF-8 C; do
    # man sends its output to the pipe and groff's warnings to standard error.
    warnings="$(LC_ALL=$loc MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    if [ -n "$warnings" ]; then
      echo "FAIL: $(basename "$page") ($loc):"; echo "$warnings"; bad=1
    fi
  done
  head -1 "$page" | grep -q "^\.TH $(basename "$page" .1 | tr a-z A-Z) 1 " ||
    { echo "FAIL: $(basename "$page"): .TH does not name the page in section 1"; bad=1; }
done

if ! cmake --install "$build" --prefix "$dir/inst" >"$dir/install.log" 2>&1; then
  echo "FAIL: cmake --install"; cat "$dir/install.log"; exit 1
fi
for prog in "$dir"/inst/bin/*; do
  name="$(basename "$prog")"
  gz="$dir/inst/share/man/man1/$name.1.gz"
  if [ ! -f "$gz" ]; then echo "FAIL: $name is installed without a manual page"; bad=1; continue; fi
  # The installed page is the one in man/, whole.
  zcat "$gz" | cmp -s - "$src/man/$name.1" || { echo "FAIL: $name.1.gz differs from man/$name.1"; bad=1; }
done
[ $bad = 0 ] && echo PASS
exit $bad
