#!/usr/bin/env bash
# The checks of a macOS program: one file with an arm64 and an x86_64 slice,
# each for macOS 11 or later and linking nothing outside the system, so that
# it starts on any Mac of that version without Homebrew. On a Mac with
# Xcode's lipo and otool, on Linux with LLVM's (llvm-lipo, llvm-otool, with
# or without a version suffix). Works with macOS's own bash 3.2.
#   macos_slices.sh <program>
set -euo pipefail
program=${1:?usage: macos_slices.sh <program>}

tool() {
    local name
    while read -r name; do
        if [ -n "$name" ] && command -v "$name" >/dev/null; then
            echo "$name"
            return
        fi
    done < <(printf '%s\n' "$1" "llvm-$1"; compgen -c "llvm-$1-" | sort -t- -k3 -n -r)
    echo "macos_slices.sh: no $1 (Xcode's, or LLVM's llvm-$1)" >&2
    exit 1
}
lipo=$(tool lipo)
otool=$(tool otool)

archs=$("$lipo" -archs "$program")
if [ "$(tr ' ' '\n' <<<"$archs" | grep . | sort | tr '\n' ' ')" != "arm64 x86_64 " ]; then
    echo "macos_slices.sh: $program has the slices $archs, not arm64 and x86_64" >&2
    exit 1
fi
for arch in arm64 x86_64; do
    libraries=$("$otool" -arch "$arch" -L "$program" | tail -n +2)
    others=$(grep -v -E '^[[:space:]]+/(usr/lib|System/Library)/' <<<"$libraries" || true)
    if [ -n "$others" ]; then
        echo "macos_slices.sh: the $arch slice links libraries outside the system: $others" >&2
        exit 1
    fi
    # The deployment target: LC_BUILD_VERSION's minos.
    minimum=$("$otool" -arch "$arch" -l "$program" |
        awk '$1 == "cmd" { build = $2 == "LC_BUILD_VERSION" } build && $1 == "minos" { print $2; exit }')
    if [ "$minimum" != 11.0 ]; then
        echo "macos_slices.sh: the $arch slice is for macOS ${minimum:-(none given)}, not 11.0" >&2
        exit 1
    fi
    linked=$(awk '{ print $1 }' <<<"$libraries" | tr '\n' ' ')
    echo "$program: $arch, macOS $minimum or later, links ${linked% }"
done
