#!/usr/bin/env bash
# The macOS build with the tests, in <build folder>: <build folder>/verantis
# is one program for arm64 and x86_64, for macOS 11 or later, checked by
# macos_slices.sh. On a Mac, Apple clang builds both slices of each program
# at once, and ctest --test-dir <build folder> runs the suites on this Mac's
# processor. On Linux, zig (cmake/zig-macos.cmake) builds each slice in a
# folder of its own, <build folder>/arm64 and <build folder>/x86_64, and
# LLVM's lipo joins the program's two: every program is built and linked,
# none can run there. Works with macOS's own bash 3.2.
#   macos_build.sh <build folder>
# On Linux, zig is taken from $ZIG or the PATH, and GoogleTest's source
# from $GOOGLETEST_SOURCE (Debian's googletest package by default).
set -euo pipefail
build=${1:?usage: macos_build.sh <build folder>}
source=$(cd "$(dirname "$0")/../.." && pwd)
options=(-DCMAKE_BUILD_TYPE=Release -DVERANTIS_WERROR=ON -DVERANTIS_BUILD_TESTS=ON)

if [ "$(uname -s)" = Darwin ]; then
    cmake -G Ninja -S "$source" -B "$build" "${options[@]}" \
        -DCMAKE_OSX_ARCHITECTURES="arm64;x86_64" -DCMAKE_OSX_DEPLOYMENT_TARGET=11.0
    cmake --build "$build" -j 3
else
    zig=${ZIG:-$(command -v zig || true)}
    [ -n "$zig" ] || { echo "macos_build.sh: no zig (set ZIG or put it on the PATH)" >&2; exit 1; }
    lipo=$(command -v llvm-lipo || compgen -c llvm-lipo- | sort -t- -k3 -n -r | head -n 1)
    [ -n "$lipo" ] || { echo "macos_build.sh: no llvm-lipo (Debian's llvm package)" >&2; exit 1; }
    for arch in arm64 x86_64; do
        cmake -S "$source" -B "$build/$arch" "${options[@]}" \
            --toolchain "$source/cmake/zig-macos.cmake" -DVERANTIS_MACOS_ARCH="$arch" \
            -DVERANTIS_ZIG="$zig" -DFETCHCONTENT_SOURCE_DIR_GOOGLETEST="${GOOGLETEST_SOURCE:-/usr/src/googletest}" \
            -Wno-dev >/dev/null
        cmake --build "$build/$arch" -j 2 >/dev/null
        # Every program of the slice (the program and its test programs) is
        # one of its processor.
        programs=0
        while read -r program; do
            [ "$("$lipo" -archs "$program" | tr -d " ")" = "$arch" ] || {
                echo "macos_build.sh: $program is not an $arch program" >&2
                exit 1
            }
            programs=$((programs + 1))
        done < <(find "$build/$arch" -path "$build/$arch/_deps" -prune -o -type f -perm -u+x \
            \( -name verantis -o -name '*_tests' \) -print)
        [ "$programs" -gt 1 ] || { echo "macos_build.sh: no test program for $arch" >&2; exit 1; }
        echo "$build/$arch: $programs programs of $arch, built and linked"
    done
    "$lipo" -create "$build/arm64/verantis" "$build/x86_64/verantis" -output "$build/verantis"
fi
bash "$source/packaging/release/macos_slices.sh" "$build/verantis"
