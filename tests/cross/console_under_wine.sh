#!/usr/bin/env bash
# The Windows build at a console: wine in a tmux pane gives the program a
# console, so its input is the console's own line editing and its output
# the console's wide writes. A name is typed and edited with Left (Zoa,
# Left, Left, Backspace, ë: "ëoa"); the echo and the greeting on the screen
# must show it as typed, and the data file must hold its UTF-8 bytes.
#   console_under_wine.sh <verantis.exe>
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
socket="verantis-console-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# (The pane drops the spaces that end a line.)
screen() { tmux -L "$socket" capture-pane -p -S -100; }
# Waits up to a minute (wine may be slow to start) for the screen to show $1.
wait_for() {
    for _ in $(seq 600); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "FAIL: the screen never showed: $1"
    screen
    exit 1
}

cd "$work"
tmux -L "$socket" new-session -d -x 100 -y 40 \
    "env WINEDEBUG=-all wine '$program'; echo \"exit status \$?\"; sleep 600"
wait_for "Enter your name:"
tmux -L "$socket" send-keys 'Zoa' Left Left BSpace 'ë'
wait_for "Enter your name: ëoa"
tmux -L "$socket" send-keys Enter
wait_for "Welcome, ëoa!"
wait_for "Choose (1-6):"
tmux -L "$socket" send-keys 5 Enter
wait_for "User data saved!"
tmux -L "$socket" send-keys Enter 6 Enter
wait_for "exit status 0"

files=(*_data.txt)
if [ ${#files[@]} -ne 1 ] || ! cmp -s "${files[0]}" <(printf '\xc3\xabo\x61\n0\n'); then
    echo "FAIL: the data file does not hold the name's UTF-8 bytes:"
    for file in "${files[@]}"; do od -c "$file"; done
    exit 1
fi
echo "the console shows and saves the name as typed"
