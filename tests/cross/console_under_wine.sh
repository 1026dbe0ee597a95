#!/usr/bin/env bash
# The Windows build at a console: wine in a tmux pane gives the program a
# console, so its input is the console's own line editing and its output
# the console's wide writes.
# - A name typed and edited with Left (Zoa, Left, Left, Backspace, ë: "ëoa"):
#   the echo and the greeting on the screen show it as typed, and the data
#   file holds its UTF-8 bytes.
# - A greeting longer than the program's output buffer, its ë cut in two by
#   the buffer's end, still shows every ë.
# - The refusal of an operand (verantis Zoë), written on standard error,
#   shows the operand as typed.
# - Tab and Ctrl-W, as at a terminal: Ctrl-W deletes back to the white space
#   at the end of a line and in its middle, with keys typed ahead; Tab
#   inserts nothing at the name and chat prompts, and at the file-name
#   prompt completes a folder's name, then lists the matches at a second
#   Tab. The conversation saved holds the lines so edited, and no control
#   byte, not even the Ctrl-A that the console types into a line.
# - More than 100 matches, or more rows than the 40 lines of the window:
#   the second Tab asks first; y lists them, another key goes back to the
#   line as it was, and no answer goes into the line.
# - A file "notes2.txt" is completed as "notes2", and saved over.
#   console_under_wine.sh <verantis.exe>
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
# A tmux server of its own for each session, so that a new one never meets
# the last one shutting down.
sockets=()
socket=""
finish() {
    for used in "${sockets[@]}"; do tmux -S "$used" kill-server 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT

# The pane drops the spaces that end a line.
screen() { tmux -S "$socket" capture-pane -p -J -S -200; }
# Waits up to a minute (wine may be slow to start) for the screen to show $1;
# the console breaks long lines itself, so line ends are ignored.
wait_for() {
    for _ in $(seq 600); do
        screen | tr -d '\n' | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "FAIL: the screen never showed: ${1:0:80}"
    screen
    exit 1
}
# Starts the program in a new pane, with the arguments after $1, in a UTF-8
# locale, in which wine names host files, and waits for the screen to show
# $1. wine now and then fails to start a program on a loaded machine: the
# pane then shows the exit status without $1, and the program is started
# again, up to three times in all.
start() {
    local ready=$1 arguments="" shown
    shift
    for argument in "$@"; do arguments+=" '$argument'"; done
    for attempt in 1 2 3; do
        socket="$work/tmux-${#sockets[@]}"
        sockets+=("$socket")
        tmux -S "$socket" -f /dev/null new-session -d -x 100 -y 40 \
            "env LC_ALL=C.UTF-8 WINEDEBUG=-all wine '$program'$arguments; echo \"exit status \$?\"; sleep 600"
        for _ in $(seq 600); do
            shown=$(screen)
            tr -d '\n' <<<"$shown" | grep -qF -- "$ready" && return 0
            grep -q '^exit status' <<<"$shown" && break
            sleep 0.1
        done
        echo "wine did not start the program (attempt $attempt):"
        screen
    done
    exit 1
}
keys() { tmux -S "$socket" send-keys "$@"; }

cd "$work"
start "Enter your name:"
keys 'Zoa' Left Left BSpace 'ë'
wait_for "Enter your name: ëoa"
keys Enter
wait_for "Welcome, ëoa!"
wait_for "Choose (1-6):"
keys 5 Enter
wait_for "User data saved!"
keys Enter 6 Enter
wait_for "exit status 0"
files=(*_data.txt)
if [ ${#files[@]} -ne 1 ] || ! cmp -s "${files[0]}" <(printf '\xc3\xabo\x61\r\n0\r\n'); then
    echo "FAIL: the data file does not hold the name's UTF-8 bytes:"
    for file in "${files[@]}"; do od -c "$file"; done
    exit 1
fi

mkdir logs alpha1 alpha2 many wide
for number in $(seq -w 120); do : >"many/f$number.txt"; done
# One column of 50 rows in a window 100 wide.
for number in $(seq -w 50); do : >"wide/$number$(printf 'w%.0s' $(seq 58)).txt"; done
echo old >notes2.txt
: >notes2.csv
start "Enter your name:"
keys 'Kim' Tab Enter
wait_for "Welcome, Kim!"
keys 1 Enter
wait_for "Select (1-2):"
keys 1 Enter
wait_for "You:"
keys 'hello wor' C-w 'ld' Enter
keys 'hello world' Left Left Left Left Left C-w 'X' Enter
keys 'a' Tab 'b' C-a Enter
keys 'quit' Enter
wait_for "Press Enter to continue..."
keys Enter 4 Enter
wait_for "Enter filename:"
keys 'wrong' C-w 'lo' Tab
wait_for "Enter filename: logs/"
keys 'mine' Enter
wait_for "Conversation saved to logs/mine.txt"
keys Enter 4 Enter
wait_for "Enter filename:"
keys 'al' Tab Tab
wait_for "alpha1/  alpha2/"
keys '1/x' Enter
wait_for "Conversation saved to alpha1/x.txt"
keys Enter 4 Enter
wait_for "Enter filename:"
keys 'many/f' Tab Tab
wait_for "Display all 120 possibilities? (y or n)"
keys y
wait_for "f120"
keys '120' Enter
wait_for "Conversation saved to many/f120.txt"
keys Enter 4 Enter
wait_for "Enter filename:"
keys 'many/f' Tab Tab n
wait_for "(y or n)Enter filename: many/f"
keys 'x' Enter
wait_for "Conversation saved to many/fx.txt"
keys Enter 4 Enter
wait_for "Enter filename:"
keys 'wide/' Tab Tab
wait_for "Display all 50 possibilities? (y or n)"
keys q
wait_for "(y or n)Enter filename: wide/"
keys 'x' Enter
wait_for "Conversation saved to wide/x.txt"
keys Enter 4 Enter
wait_for "Enter filename:"
keys 'not' Tab Enter
wait_for "Conversation saved to notes2.txt"
keys Enter 6 Enter
wait_for "exit status 0"
if [ "$(grep -a '^You: ' logs/mine.txt)" != $'You: hello ld\r\nYou: Xworld\r\nYou: ab\r' ] ||
    tr -d '\r\n' <logs/mine.txt | LC_ALL=C grep -q '[[:cntrl:]]'; then
    echo "FAIL: the conversation saved is not the lines as edited, or holds a control byte:"
    od -c logs/mine.txt
    exit 1
fi
if [ -e notes2.txt.txt ] || ! cmp -s notes2.txt logs/mine.txt; then
    echo "FAIL: notes2 was not completed to its stem and saved over:"
    ls
    exit 1
fi

# 4094 bytes: wine's console reads what is typed 4096 bytes at a time, so a
# longer name would be cut by wine itself.
long=$(printf 'ë%.0s' $(seq 2047))
start "Enter your name:"
keys -l "$long"
keys Enter
wait_for "Welcome, $long!"
keys 6 Enter
wait_for "exit status 0"
if screen | grep -qF $'\xef\xbf\xbd'; then
    echo "FAIL: the screen shows U+FFFD"
    exit 1
fi

start "Try 'verantis --help'" 'Zoë'
wait_for "verantis: extra operand 'Zoë'"
wait_for "exit status 2"

echo "the console shows and saves names as typed, edits with Tab and Ctrl-W as a terminal does, asks before a long listing, and shows an operand refused as typed"
