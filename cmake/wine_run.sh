#!/bin/sh
# Runs a Windows program under wine: for CMake and CTest (test discovery at
# build time and every test) and for the cross scripts. On a loaded machine
# wine itself now and then fails to start a program, which then ends at once
# with a failing status, nothing on standard output and, on standard error,
# nothing or only wine's own "wine client error" line. That run is made
# again, up to three times in all. A program that ran and failed has written
# something of its own, and is not run again.
#   wine_run.sh [--finite-input] <wine> <program.exe> [arguments...]
# --finite-input: standard input ends (a file, or a pipe its writer closes),
# so it is read whole first and each attempt gets all of it. Without it,
# standard input is passed on as it is, and a program run again would find
# what an earlier attempt left of it: the test programs do not read it.
buffered=false
if [ "${1-}" = --finite-input ]; then
    buffered=true
    shift
fi
wine=$1
shift
# wine makes host file names of Windows names in the host's character set;
# under UTF-8 they are the bytes the Linux build writes.
export LC_ALL=C.UTF-8
out=$(mktemp) && err=$(mktemp) && input=$(mktemp) || exit 1
trap 'rm -f "$out" "$err" "$input"' EXIT
if $buffered; then
    cat >"$input" || exit 1
fi
for attempt in 1 2 3; do
    if $buffered; then
        WINEDEBUG=-all "$wine" "$@" <"$input" >"$out" 2>"$err"
    else
        WINEDEBUG=-all "$wine" "$@" >"$out" 2>"$err"
    fi
    status=$?
    if [ "$status" -eq 0 ] || [ -s "$out" ] || grep -qv '^wine client error' "$err"; then
        break
    fi
    echo "wine_run.sh: wine did not start the program (status $status, attempt $attempt)" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
