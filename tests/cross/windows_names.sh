#!/usr/bin/env bash
# Names as a Windows user types them, through the Windows build under wine:
# - UTF-8 names: a first session as "Zoë", "Ольга", "Àlex", "Σπύρος",
#   "Пётр" and "이훈" (À, π and р end in the byte 0x80, 훈 lies just below
#   the surrogates) saves the count, a second restores it; the files are
#   named with the names' UTF-8 bytes and hold the same text as the Linux
#   build's after the same sessions, each line ended with CRLF, as Windows'
#   text mode ends lines;
# - "ANN" finds Ann's file, as file names ignore case on Windows;
# - a conversation saved under the name of a symbolic link replaces the file
#   the link names (in a folder with a UTF-8 name), and the link stays;
# - device and stream names, as the user name and as the conversation name,
#   are never loaded or saved, nothing is read from a device (a read would
#   load a count or wait on a port) and no file is left behind.
#   windows_names.sh <linux verantis> <verantis.exe>
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
# Through the wrapper that runs a session again when wine failed to start it.
windows_program=(sh "$(realpath "$(dirname "$0")/../../cmake/wine_run.sh")" --finite-input wine "$windows")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
names=('Zoë' 'Ольга' 'Àlex' 'Σπύρος' 'Пётр' '이훈')
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# One run: the name, a chat line, then the user data (5) and the conversation
# (4, under the given name) saved.
session() {  # <name> <conversation name> <program...>
    local name=$1 conversation=$2
    shift 2
    printf '%s\n1\n1\nhello\nquit\n\n5\n\n4\n%s\n\n6\n' "$name" "$conversation" |
        timeout 60 "$@" | tr -d '\r'
}

# Both builds, each in its folder, twice under each UTF-8 name.
for build in linux windows; do
    mkdir "$work/$build"
    program=("$linux")
    [ $build = windows ] && program=("${windows_program[@]}")
    for name in "${names[@]}"; do
        for run in 1 2; do
            (cd "$work/$build" && session "$name" "$name" "${program[@]}" >"out-$name-$run")
        done
    done
done
for name in "${names[@]}"; do
    grep -qxF 'Enter your name: No previous data found. Starting fresh!' "$work/windows/out-$name-1" ||
        fail "the first run as $name found data"
    grep -qxF 'Enter your name: Welcome back! Previous messages: 1' "$work/windows/out-$name-2" ||
        fail "the second run as $name did not restore its count"
    for file in "${name}_data.txt" "$name.txt"; do
        cmp <(sed 's/$/\r/' "$work/linux/$file") "$work/windows/$file" ||
            fail "$file is not the Linux build's with CRLF line ends"
    done
done
# The names on disk, byte for byte.
expected=$(for name in $'Zo\xc3\xab' $'\xd0\x9e\xd0\xbb\xd1\x8c\xd0\xb3\xd0\xb0' $'\xc3\x80lex' \
    $'\xce\xa3\xcf\x80\xcf\x8d\xcf\x81\xce\xbf\xcf\x82' $'\xd0\x9f\xd1\x91\xd1\x82\xd1\x80' \
    $'\xec\x9d\xb4\xed\x9b\x88'; do
    printf '%s\n' "$name.txt" "${name}_data.txt"
done | LC_ALL=C sort)
actual=$(cd "$work/windows" && ls -A | grep -v '^out-' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "the Windows build's file names: $(printf '%q ' $actual)"

# Case, and a link.
mkdir "$work/case"
(
    cd "$work/case"
    printf 'Ann\n4\n' >Ann_data.txt
    mkdir Ольга
    printf 'earlier\n' >Ольга/real.txt
    ln -s Ольга/real.txt link.txt
    session ANN link "${windows_program[@]}" >out
)
grep -qxF 'Enter your name: Welcome back! Previous messages: 4' "$work/case/out" ||
    fail "ANN did not find Ann_data.txt"
[ "$(cd "$work/case" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = "Ann_data.txt link.txt out Ольга " ] ||
    fail "files after the save as ANN: $(ls -A "$work/case")"
[ "$(ls -A "$work/case/Ольга")" = real.txt ] || fail "files beside the linked file: $(ls -A "$work/case/Ольга")"
[ "$(cat "$work/case/Ann_data.txt")" = $'ANN\r\n5\r' ] ||
    fail "Ann_data.txt holds $(od -c "$work/case/Ann_data.txt")"
[ -L "$work/case/link.txt" ] || fail "the link was replaced"
[ "$(cat "$work/case/Ольга/real.txt")" = $'You: hello\r\nBot: Hello ANN! Nice to meet you! \r' ] ||
    fail "the file the link names holds $(od -c "$work/case/Ольга/real.txt")"

# Device and stream names: never loaded, never saved, nothing left behind.
refused=(nul.x com1. aux.txt 'prn .log' CONOUT$.x 'LPT¹.x' log:stream 'nul:x')
for name in "${refused[@]}"; do
    folder="$work/device-$(printf '%s' "$name" | od -An -tx1 | tr -d ' \n')"
    mkdir "$folder"
    out=$(cd "$folder" && session "$name" "$name" "${windows_program[@]}") || fail "the run as '$name' did not end"
    grep -qxF 'Enter your name: No previous data found. Starting fresh!' <<<"$out" ||
        fail "the user name '$name' was loaded"
    grep -qxF 'Choose (1-6):  Error saving: Cannot save file' <<<"$out" ||
        fail "the user name '$name' was saved"
    grep -qxF 'Choose (1-6): Enter filename: Error saving conversation: Cannot save conversation' <<<"$out" ||
        fail "the conversation name '$name' was saved"
    leftover=$(ls -A "$folder")
    [ -z "$leftover" ] || fail "files left by '$name': $leftover"
done
# Device names that a suffix makes a file name stay usable.
mkdir "$work/suffix"
out=$(cd "$work/suffix" && session nul nul_log "${windows_program[@]}")
grep -qxF 'Choose (1-6): User data saved!' <<<"$out" || fail "the user name nul was not saved"
[ "$(cd "$work/suffix" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = "nul_data.txt nul_log.txt " ] ||
    fail "files saved as nul: $(ls -A "$work/suffix")"

[ $status -eq 0 ] && echo "the Windows build keeps UTF-8 names and never reaches a device"
exit $status
