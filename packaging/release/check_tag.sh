#!/usr/bin/env bash
# The first step of a release: the tag names the project's version, and the
# changelog has that version's entry, which becomes the release's notes.
#   check_tag.sh <tag>        e.g. check_tag.sh v1.2.3
set -euo pipefail
tag=${1:?usage: check_tag.sh <tag>}
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(verantis VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")
if [ "v$version" != "$tag" ]; then
    echo "check_tag.sh: the tag $tag does not name the project's version $version" >&2
    exit 1
fi
bash "$source/.github/release_notes.sh" "$version" >/dev/null
echo "$tag: version $version, with its changelog entry"
