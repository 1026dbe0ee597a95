#!/usr/bin/env bash
# Runs the same two sessions with the Linux build and with the Windows build
# (under wine) and compares them: the console output must be the same once
# the Windows line ends (CRLF) are made LF, and the saved files the same byte
# for byte once each Linux line end (LF) is made CRLF, as Windows' text mode
# ends lines. The second session saves again, so a save must replace the
# first. Then each build loads the other's data file.
#   compare_with_windows.sh <linux verantis> <verantis.exe>
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
wine_run=$(realpath "$(dirname "$0")/../../cmake/wine_run.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

first=$'Ann\n1\n1\nhello\nbye\nquit\n\n1\n2\ngreat\nhello there\nquit\n\n2\n\n3\n\n4\nlog\n\n5\n\n6\n'
second=$'Ann\n1\n2\ngreat\nquit\n\n3\n\n4\nlog\n\n5\n\n6\n'

run() {  # <folder> <program...>: both sessions, one after the other
    local folder=$1
    shift
    mkdir -p "$folder"
    (cd "$folder" && printf '%s' "$first" | "$@" >out1 && printf '%s' "$second" | "$@" >out2)
}

run "$work/linux" "$linux"
run "$work/windows" sh "$wine_run" --finite-input wine "$windows"

status=0
for out in out1 out2; do
    if ! grep -q $'\r$' "$work/windows/$out"; then
        echo "FAIL: the Windows console output of $out has no CRLF line ends"
        status=1
    fi
    if ! cmp -s "$work/linux/$out" <(tr -d '\r' <"$work/windows/$out"); then
        echo "FAIL: console output of $out differs"
        diff "$work/linux/$out" <(tr -d '\r' <"$work/windows/$out") | head -20 || true
        status=1
    fi
done
for file in log.txt Ann_data.txt; do
    if grep -q $'\r' "$work/linux/$file"; then
        echo "FAIL: the Linux build's $file holds a CR"
        status=1
    fi
    if ! cmp <(sed 's/$/\r/' "$work/linux/$file") "$work/windows/$file"; then
        echo "FAIL: the Windows build's $file is not the Linux build's with CRLF line ends"
        status=1
    fi
done
if [ "$(cat "$work/linux/Ann_data.txt")" != $'Ann\n5' ]; then
    echo "FAIL: the second save did not replace the first: $(cat "$work/linux/Ann_data.txt")"
    status=1
fi
leftover=$(cd "$work/windows" && ls -A | grep -v -x -e out1 -e out2 -e log.txt -e Ann_data.txt || true)
if [ -n "$leftover" ]; then
    echo "FAIL: files left behind by the Windows build: $leftover"
    status=1
fi
# Each build loads the data file the other saved.
loads() {  # <data file> <program...>: the count the program restores from it
    local folder
    folder=$(mktemp -d "$work/load.XXXXXX")
    cp "$1" "$folder/Ann_data.txt"
    shift
    (cd "$folder" && printf 'Ann\n6\n' | "$@" | tr -d '\r' |
        sed -n 's/.*Welcome back! Previous messages: //p')
}
for pair in "windows:linux" "linux:windows"; do
    saved=${pair%:*}
    program=("$linux")
    [ "${pair#*:}" = windows ] && program=(sh "$wine_run" --finite-input wine "$windows")
    count=$(loads "$work/$saved/Ann_data.txt" "${program[@]}")
    if [ "$count" != 5 ]; then
        echo "FAIL: the ${pair#*:} build loads the $saved build's data file as '$count', not 5"
        status=1
    fi
done
[ $status -eq 0 ] && echo "the Windows build's sessions match the Linux build's, and each loads the other's data"
exit $status
