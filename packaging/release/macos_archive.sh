#!/usr/bin/env bash
# The macOS archive of a release, in two steps on two Macs, so that each
# slice of the program archived has been started on its own processor.
#   macos_archive.sh sign <build folder>
#     From macos_build.sh's <build folder>/verantis: stripped, and signed
#     again (a changed arm64 program whose signature no longer matches is
#     killed at its start), as <build folder>/signed/verantis; then its
#     slice of this Mac's processor is started.
#   macos_archive.sh archive <signed program> <output folder>
#     Starts the signed program's slice of this Mac's processor, then
#     archive.sh writes verantis-<version>-macos.tar.gz into <output folder>.
# Each step checks the program's slices with macos_slices.sh, and its
# signature. Works with macOS's own bash 3.2.
set -euo pipefail
usage="usage: macos_archive.sh sign <build folder> | archive <signed program> <output folder>"
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^project(verantis VERSION \([^ ]*\) .*/\1/p' "$here/../../CMakeLists.txt")

# Starts the program's slice of this Mac's processor, by name, so that a
# slice that is missing or broken fails here.
start() {
    local arch said
    arch=$(uname -m)
    said=$(arch "-$arch" "$1" --version) || {
        echo "macos_archive.sh: the $arch slice of $1 did not start" >&2
        exit 1
    }
    [ "${said%%$'\n'*}" = "verantis $version" ] || {
        echo "macos_archive.sh: the $arch slice of $1 says: $said" >&2
        exit 1
    }
    echo "$1: the $arch slice started: ${said%%$'\n'*}"
}

case ${1-} in
sign)
    build=${2:?$usage}
    bash "$here/macos_slices.sh" "$build/verantis"
    mkdir -p "$build/signed"
    cp "$build/verantis" "$build/signed/verantis"
    strip "$build/signed/verantis"
    codesign --force --sign - "$build/signed/verantis"
    codesign --verify "$build/signed/verantis"
    start "$build/signed/verantis"
    ;;
archive)
    program=${2:?$usage}
    output=${3:?$usage}
    # An artifact's download keeps no file mode.
    chmod 0755 "$program"
    bash "$here/macos_slices.sh" "$program"
    codesign --verify "$program"
    start "$program"
    bash "$here/archive.sh" "$program" macos "$output"
    ;;
*)
    echo "$usage" >&2
    exit 1
    ;;
esac
