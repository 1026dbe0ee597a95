#!/usr/bin/env bash
# The Debian package of a release, and its checks. The package is built
# without the tests, from the commit checked out, dated by that commit, so
# that the same commit gives the same bytes in any folder and under any
# umask. Then: lintian
# reports nothing, down to the pedantic level, but what is overridden with
# its reason; the program is hardened; and the program the package installs
# runs a session that saves. Prints the package's path last.
#   debian_package.sh <build folder>
set -euo pipefail
build=${1:?usage: debian_package.sh <build folder>}
source=$(cd "$(dirname "$0")/../.." && pwd)
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT

cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVERANTIS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 >/dev/null
rm -f "$build"/verantis_*.deb
# The package's ar container stores the modes of the files it is made of,
# which cpack writes under the packager's umask: under one of its own, the
# same commit gives the same bytes under any umask.
(cd "$build" && umask 022 && cpack -G DEB >/dev/null)
deb=$(echo "$build"/verantis_*_*.deb)

lintian -I --pedantic --fail-on error,warning,info,pedantic "$deb"
dpkg-deb -x "$deb" "$unpacked"
# No libc call of the program can be fortified (the lintian override says
# why), so that check is left out and the flag is checked where it is given;
# control-flow protection is not part of Debian's own build flags.
hardening-check --nofortify --nocfprotection "$unpacked/usr/bin/verantis" >/dev/null
grep -q -- '-D_FORTIFY_SOURCE=2' "$build/compile_commands.json"
session=$(cd "$unpacked" && printf 'Ann\n1\n1\nhello\nquit\n\n5\n\n6\n' | ./usr/bin/verantis)
grep -qF 'You: Bot: Hello Ann! Nice to meet you! ' <<<"$session"
grep -qF 'Choose (1-6): User data saved!' <<<"$session"
[ "$(cat "$unpacked/Ann_data.txt")" = $'Ann\n1' ]
"$unpacked/usr/bin/verantis" --version >/dev/null
echo "$deb"
