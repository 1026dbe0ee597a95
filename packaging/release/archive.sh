#!/usr/bin/env bash
# The archive of a POSIX build: verantis-<version>-<system>.tar.gz in
# <output folder>, one folder holding the program (stripped already), the
# manual and the licence. The program is started once before it is
# archived, so that a program the stripping broke is never shipped.
# The same program gives the same bytes: every entry is dated from
# SOURCE_DATE_EPOCH (the last commit's time where it is unset), in sorted
# order, owned by 0, with modes set here, and gzip stores no time. It needs
# GNU tar, as `gtar` or `tar`. Prints the archive's path last.
#   archive.sh <program> <system> <output folder>
set -euo pipefail
program=${1:?usage: archive.sh <program> <system> <output folder>}
system=${2:?usage: archive.sh <program> <system> <output folder>}
output=${3:?usage: archive.sh <program> <system> <output folder>}
source=$(cd "$(dirname "$0")/../.." && pwd)
: "${SOURCE_DATE_EPOCH:=$(git -C "$source" log -1 --format=%ct)}"
version=$(sed -n 's/^project(verantis VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")
tar=tar
command -v gtar >/dev/null && tar=gtar
if ! "$tar" --version 2>/dev/null | grep -q 'GNU tar'; then
    echo "archive.sh: GNU tar is needed (gtar or tar)" >&2
    exit 1
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

folder=verantis-$version-$system
mkdir "$stage/$folder"
cp "$program" "$stage/$folder/verantis"
cp "$source/docs/verantis.1" "$source/LICENSE" "$stage/$folder/"
chmod 0755 "$stage/$folder" "$stage/$folder/verantis"
chmod 0644 "$stage/$folder/verantis.1" "$stage/$folder/LICENSE"
started=$("$stage/$folder/verantis" --version)
[ "${started%%$'\n'*}" = "verantis $version" ] || {
    echo "archive.sh: the stripped program says: $started" >&2
    exit 1
}
archive=$(cd "$output" && pwd)/$folder.tar.gz
(cd "$stage" && "$tar" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner --format=ustar -cf - "$folder") | gzip -9n >"$archive"
echo "$archive"
