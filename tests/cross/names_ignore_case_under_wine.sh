#!/usr/bin/env bash
# File names on Windows ignore case: a run as "ANN" finds the count that a
# run as "Ann" saved, and a save as "ANN" replaces Ann's file rather than
# adding a second one.
#   names_ignore_case_under_wine.sh <verantis.exe>
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

run() { printf '%s' "$1" | env WINEDEBUG=-all wine "$program" | tr -d '\r'; }

run $'Ann\n1\n1\nhello\nquit\n\n5\n\n6\n' >/dev/null
second=$(run $'ANN\n1\n1\nhello\nquit\n\n5\n\n6\n')
if ! grep -qF 'Welcome back! Previous messages: 1' <<<"$second"; then
    echo "FAIL: a run as ANN did not find Ann's count:"
    echo "$second"
    exit 1
fi
# Which spelling the one file keeps is the file system's choice.
files=$(ls -A)
if [ "${files,,}" != "ann_data.txt" ] || [ "$(cat "$files")" != $'ANN\n2' ]; then
    echo "FAIL: after the save as ANN the folder holds: $files"
    exit 1
fi
echo "file names ignore case"
