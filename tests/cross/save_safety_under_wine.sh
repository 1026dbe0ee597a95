#!/usr/bin/env bash
# The save's promises, seen from outside the Windows build under wine:
# - the temporary file that a killed save of each file left (named as a
#   save that holds the folder's lock names it) is removed by the next save
#   of that file, which succeeds; the user's own files that look alike stay,
#   and so do a hundred of each file's temporary files of the earlier,
#   random naming, which may belong to a save running unlocked;
# - two runs as Ann at once, both started from a count of 41: the first
#   saves 2 more messages, the second then 3 more, and the file holds 46,
#   which the second run's statistics show;
# - a data file of one 100 MB line, and a sparse one of 4 GiB, is an error
#   at the load, is never replaced in that run, and leaves the program's
#   peak memory within 32 MiB of a run with no file.
#   save_safety_under_wine.sh <verantis.exe>
set -euo pipefail
program=$(realpath "$1")
runner=(sh "$(realpath "$(dirname "$0")/../../cmake/wine_run.sh")" --finite-input wine "$program")
export WINEDEBUG=-all LC_ALL=C.UTF-8
work=$(mktemp -d)
children=()
finish() {
    for child in "${children[@]}"; do kill "$child" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
listing() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' '); }

# Stale temporary files.
mkdir "$work/stale"
cd "$work/stale"
printf 'Ann\n41\n' >Ann_data.txt
for i in $(seq 100); do
    random=$(printf 'k%05d' "$i")
    : >".Ann_data.txt.$random.tmp"
    : >".log.txt.$random.tmp"
done
# What stays: these, the user's own files, and the conversation saved.
expected=$({ listing . | tr ' ' '\n'; printf '%s\n' .Ann_data.txt.notes Ann_data.txt.new.tmp log.txt; } |
    grep -v '^$' | LC_ALL=C sort | tr '\n' ' ')
: >.Ann_data.txt.new.tmp
: >.log.txt.new.tmp
: >.Ann_data.txt.notes
: >Ann_data.txt.new.tmp
out=$(printf 'Ann\n1\n1\nhello\nquit\n\n4\nlog\n\n5\n\n6\n' | timeout 120 "${runner[@]}" | tr -d '\r')
grep -qF 'Conversation saved to log.txt' <<<"$out" || fail "stale files: the conversation was not saved: $out"
grep -qF 'User data saved!' <<<"$out" || fail "stale files: the user data was not saved: $out"
[ "$(listing .)" = "$expected" ] ||
    fail "stale files: the folder holds: $(listing . | tr ' ' '\n' | grep -v k0 | tr '\n' ' ')"
[ "$(tr -d '\r' <Ann_data.txt)" = $'Ann\n42' ] || fail "stale files: Ann_data.txt holds $(cat Ann_data.txt)"

# Two runs at once, each driven through a pipe of its own.
mkdir "$work/two"
cd "$work/two"
printf 'Ann\n41\n' >Ann_data.txt
mkfifo first.in second.in
wine "$program" <first.in >first.out 2>/dev/null &
children+=($!)
exec {first}>first.in
wine "$program" <second.in >second.out 2>/dev/null &
children+=($!)
exec {second}>second.in
wait_for() {  # <file> <text>
    for _ in $(seq 1200); do
        tr -d '\r' <"$1" | grep -qF -- "$2" && return 0
        sleep 0.1
    done
    fail "two runs: $1 never showed: $2"
    tr -d '\r' <"$1" | tail -5
    return 1
}
printf 'Ann\n' >&"$first"
printf 'Ann\n' >&"$second"
if wait_for first.out 'Previous messages: 41' && wait_for second.out 'Previous messages: 41'; then
    printf '1\n1\nhello\nhow are you\nquit\n\n5\n' >&"$first"
    wait_for first.out 'User data saved!' || true
    printf '1\n2\nhello\nhow are you\nwhat time is it\nquit\n\n5\n\n3\n' >&"$second"
    wait_for second.out 'Your messages: 46' || true
fi
printf '\n6\n' >&"$first"
printf '\n6\n' >&"$second"
exec {first}>&- {second}>&-
wait "${children[@]}" || fail "two runs: a run failed"
children=()
grep -qF 'User data saved!' second.out || fail "two runs: the second save failed: $(tail -3 second.out)"
[ "$(tr -d '\r' <Ann_data.txt)" = $'Ann\n46' ] || fail "two runs: Ann_data.txt holds $(cat Ann_data.txt)"
rm first.in second.in first.out second.out
[ "$(listing .)" = "Ann_data.txt " ] || fail "two runs: the folder holds: $(listing .)"

# Files past the bound. The peak is the wine process's own (the program runs
# in it), as GNU time reports it on its last line.
mkdir "$work/large"
cd "$work/large"
peak() {
    printf 'Ann\n5\n\n6\n' | /usr/bin/time -f '%M' -o "$work/peak" wine "$program" 2>/dev/null |
        tr -d '\r' >"$work/out"
    tail -1 "$work/peak"
}
ordinary=$(peak)
for large in line sparse; do
    if [ $large = line ]; then
        head -c 100000000 /dev/zero | tr '\0' x >Ann_data.txt
    else
        printf 'Ann\n7\n' >Ann_data.txt
        truncate -s 4G Ann_data.txt
    fi
    before=$(stat -c "%s %i %Y" Ann_data.txt)
    kib=$(peak)
    grep -qF 'Error loading: The file is larger than 64 KiB' "$work/out" ||
        fail "$large: the load said: $(head -c 300 "$work/out" | tail -c 200)"
    grep -qF ' Error saving: Cannot save file' "$work/out" || fail "$large: the save was not refused"
    [ "$(stat -c "%s %i %Y" Ann_data.txt)" = "$before" ] || fail "$large: the file was replaced"
    [ "$kib" -lt $((ordinary + 32 * 1024)) ] ||
        fail "$large: peak memory $kib KiB, an ordinary run's $ordinary KiB"
    rm Ann_data.txt
done
[ "$(listing .)" = "" ] || fail "large files: the folder holds: $(listing .)"

[ $status -eq 0 ] && echo "save safety under wine: all cases passed"
exit $status
