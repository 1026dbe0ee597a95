#!/usr/bin/env bash
# The macOS archive of a release, and its checks, from a build with
# CMAKE_OSX_ARCHITECTURES="arm64;x86_64" in <build folder>: the program is
# one file for both processors and links nothing outside the system, so
# that it starts on any Mac of its deployment target without Homebrew.
# Stripped, and signed again (a changed arm64 program whose signature no
# longer matches is killed at its start), it goes to archive.sh, which
# writes verantis-<version>-macos.tar.gz into <build folder>.
#   macos_archive.sh <build folder>
set -euo pipefail
build=${1:?usage: macos_archive.sh <build folder>}
program=$build/verantis
lipo "$program" -verify_arch arm64 x86_64
otool -L "$program"
others=$(otool -L "$program" | tail -n +2 | grep -v -E '^[[:space:]]+/(usr/lib|System/Library)/' || true)
if [ -n "$others" ]; then
    echo "macos_archive.sh: verantis links libraries outside the system: $others" >&2
    exit 1
fi
stripped=$(mktemp -d)
trap 'rm -rf "$stripped"' EXIT
cp "$program" "$stripped/verantis"
strip "$stripped/verantis"
codesign --force --sign - "$stripped/verantis"
bash "$(dirname "$0")/archive.sh" "$stripped/verantis" macos "$build"
