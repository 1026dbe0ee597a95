#!/usr/bin/env bash
# The Windows zip of a release, and its checks. The windows preset's build,
# without the tests, in <build folder>, gives verantis-<version>-win64.zip
# there: one folder holding exactly the stripped program, LICENSE.txt, the
# README.txt of packaging/windows/ for the zip's user, NOTICES.txt (the
# licences of the libraries linked into the program, by
# packaging/windows/notices.sh) and the manual as verantis.html, made with
# mandoc. The program carries its version resource and manifest and imports
# no DLL beyond the system's. The same commit gives the same bytes in any
# folder and under any umask: the entries are dated from the commit's time,
# in sorted order, with no owner or extra times stored. Prints the zip's
# path last.
#   windows_zip.sh <build folder>
set -euo pipefail
build=${1:?usage: windows_zip.sh <build folder>}
source=$(cd "$(dirname "$0")/../.." && pwd)
# The linker dates the program from it too.
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
version=$(sed -n 's/^project(verantis VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --preset windows -S "$source" -B "$build" -DVERANTIS_BUILD_TESTS=OFF --no-warn-unused-cli >/dev/null
cmake --build "$build" -j 2 >/dev/null
folder=verantis-$version-win64
zip=$(cd "$build" && pwd)/$folder.zip
cmake --install "$build" --prefix "$work/stage/$folder" --component program --strip >/dev/null
bash "$source/packaging/windows/notices.sh" >"$work/stage/$folder/NOTICES.txt"
mandoc -T html "$source/docs/verantis.1" >"$work/stage/$folder/verantis.html"
# zip stores each file's mode: the same for every packager's umask.
chmod 0644 "$work/stage/$folder"/*.txt "$work/stage/$folder/verantis.html"
chmod 0755 "$work/stage/$folder/verantis.exe"
rm -f "$zip"
# zip takes each file's time as local time: in UTC it is the commit's.
(cd "$work/stage" &&
    find "$folder" -type f -exec touch -d "@$SOURCE_DATE_EPOCH" {} + &&
    find "$folder" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D "$zip" -@)

status=0
fail() { echo "FAIL: $*"; status=1; }

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
listing=$(cd "$work/unpacked" && find . -mindepth 1 | sort)
expected=$(printf "./$folder%s\n" "" /LICENSE.txt /NOTICES.txt /README.txt /verantis.exe /verantis.html)
[ "$listing" = "$expected" ] || fail "the zip holds"$'\n'"$listing"
cmp -s "$source/LICENSE" "$work/unpacked/$folder/LICENSE.txt" || fail "LICENSE.txt differs from LICENSE"
cmp -s "$source/packaging/windows/README.txt" "$work/unpacked/$folder/README.txt" ||
    fail "README.txt differs from packaging/windows/README.txt"
for notice in 'winpthreads/\*' 'GCC RUNTIME LIBRARY EXCEPTION'; do
    grep -q "$notice" "$work/unpacked/$folder/NOTICES.txt" || fail "NOTICES.txt lacks $notice"
done
grep -q '<h1 class="Sh" id="NAME">' "$work/unpacked/$folder/verantis.html" ||
    fail "verantis.html is not the manual"

exe="$work/unpacked/$folder/verantis.exe"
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

[ $status -eq 0 ] || exit 1
echo "$zip"
