#!/usr/bin/env bash
# The release's SHA256SUMS: one line for each download in <folder> (the
# files named verantis*), checked once written.
#   checksums.sh <folder>
set -euo pipefail
cd "${1:?usage: checksums.sh <folder>}"
downloads=(verantis*)
[ -e "${downloads[0]}" ] || { echo "checksums.sh: no download in $PWD" >&2; exit 1; }
sha256sum -- "${downloads[@]}" >SHA256SUMS
sha256sum --quiet -c SHA256SUMS
cat SHA256SUMS
