#!/usr/bin/env bash
# What a Windows user downloads: cpack -G ZIP in the Windows build folder
# must give verantis-<version>-win64.zip holding exactly the stripped
# program, LICENSE and README.md; the program carries its version resource
# and manifest and imports no DLL beyond the system's.
#   check_windows_package.sh <Windows build folder>
set -euo pipefail
build=$(realpath "$1")
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G ZIP >/dev/null)
zip="$build/verantis-$version-win64.zip"
folder="verantis-$version-win64"
(cd "$work" && cmake -E tar xf "$zip")

status=0
fail() { echo "FAIL: $*"; status=1; }

listing=$(cd "$work" && find . -mindepth 1 | sort)
expected=$(printf '%s\n' "./$folder" "./$folder/LICENSE" "./$folder/README.md" "./$folder/verantis.exe")
[ "$listing" = "$expected" ] || fail "the zip holds"$'\n'"$listing"
for file in LICENSE README.md; do
    cmp -s "$source/$file" "$work/$folder/$file" || fail "$file in the zip differs from the source's"
done

exe="$work/$folder/verantis.exe"
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then
    fail "verantis.exe still has debug sections"
fi
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | sort -f)
others=$(grep -v -i -x -e kernel32.dll -e msvcrt.dll -e ucrtbase.dll -e 'api-ms-win-crt-.*\.dll' <<<"$imports" || true)
[ -z "$others" ] || fail "verantis.exe imports $others"
resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" || fail "no version resource with $version"
grep -qF '<activeCodePage' <<<"$resources" || fail "no manifest with an active code page"
grep -qF 'requestedExecutionLevel level=""asInvoker""' <<<"$resources" || fail "no asInvoker manifest"

[ $status -eq 0 ] && echo "the zip holds the stripped program, LICENSE and README.md"
exit $status
