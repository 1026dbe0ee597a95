#!/usr/bin/env bash
# Prints the entry of one version in CHANGELOG.md, without its heading and
# without the blank lines around it: the notes of that version's release.
# Fails, saying so, when the changelog has no entry for it or the entry is
# empty.
#   release_notes.sh <version> [<changelog>]
set -euo pipefail
version=${1:?usage: release_notes.sh <version> [<changelog>]}
changelog=${2:-$(dirname "$0")/../CHANGELOG.md}
# The entry runs from its heading, "## [<version>]", to the next heading of
# that level or to the link definitions that end the file.
notes=$(awk -v heading="## [$version]" '
    index($0, "## ") == 1 { if (found) exit; found = index($0, heading) == 1; next }
    found && /^\[[^]]*\]: / { exit }
    found { print }
' "$changelog" | sed '/[^[:space:]]/,$!d')
if [ -z "$notes" ]; then
    echo "release_notes.sh: no entry for $version in $changelog" >&2
    exit 1
fi
printf '%s\n' "$notes"
