#!/bin/sh
# Runs a Windows program under wine for CMake and CTest: test discovery at
# build time and every test. On a loaded machine wine itself now and then
# fails to start a program, which then ends at once with a failing status and
# no output at all; that run is made again, up to three times in all. A
# program that ran and failed has written something, and is not run again.
#   wine_run.sh <wine> <program.exe> [arguments...]
wine=$1
# wine makes host file names of Windows names in the host's character set;
# under UTF-8 they are the bytes the Linux build writes.
export LC_ALL=C.UTF-8
shift
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
    WINEDEBUG=-all "$wine" "$@" >"$out" 2>"$err"
    status=$?
    if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ]; then
        break
    fi
    echo "wine_run.sh: no output and status $status from attempt $attempt; running again" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
