#!/usr/bin/env bash
# The first step of a release: the tag names the project's version, and the
# changelog has that version's entry, dated, which becomes the release's
# notes. What is not yet released stays under [Unreleased], so that a tag
# made before the commit that turns it into the version's entry is refused.
#   check_tag.sh <tag> [<changelog>]        e.g. check_tag.sh v1.2.3
set -euo pipefail
tag=${1:?usage: check_tag.sh <tag> [<changelog>]}
source=$(cd "$(dirname "$0")/../.." && pwd)
changelog=${2:-$source/CHANGELOG.md}
version=$(sed -n 's/^project(verantis VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")
if [ "v$version" != "$tag" ]; then
    echo "check_tag.sh: the tag $tag does not name the project's version $version" >&2
    exit 1
fi
bash "$source/.github/release_notes.sh" "$version" "$changelog" >/dev/null
if ! grep -q -E "^## \[${version//./\\.}\] - [0-9]{4}-[0-9]{2}-[0-9]{2}\$" "$changelog"; then
    echo "check_tag.sh: the changelog's heading of $version has no date" >&2
    exit 1
fi
echo "$tag: version $version, with its changelog entry"
