#!/usr/bin/env bash
# The Windows build at a console: wine in a tmux pane gives the program a
# console, whose key events the program's own line editor reads and whose
# wide writes show its output. tmux sends a key as a terminal's bytes, which
# wine's console turns into key events. What wine's console does not do (a
# resize event, Home and End as tmux sends them, Ctrl-Z and Ctrl-C as keys
# rather than the tty's signals) is said where it matters below.
# - A name typed and edited (Zoa, Left, Left, Backspace, ë: "ëoa"): the screen
#   shows it as typed, and the data file holds its UTF-8 bytes.
# - Chat lines edited with the editor's keys, as at a terminal: an emoji
#   typed as a surrogate pair is one character to Ctrl-W (x 😀, Ctrl-W, y:
#   "x y") and to Backspace (x😀, Backspace, y: "xy"); Ctrl-A; Tab inserting
#   nothing; Ctrl-W in the middle of a line, and Alt-Backspace (which wine's
#   console reads from tmux's ESC DEL as Ctrl-Alt-Backspace), each leaving
#   no trace of the longer line on the screen; Ctrl-Left; Ctrl-_ undoing a
#   kill; Ctrl-D under the cursor; Delete; Up recalling the line before; a
#   resize of the window in the middle of a line (wine's console reports
#   none and keeps its first size, so the window is made wider, where the
#   console's rows still show whole: the line goes on being edited). The
#   conversation saved holds the lines as edited, and no control byte.
# - The file name prompt: Ctrl-W, then Tab completing a folder's name; a
#   second Tab listing the matches; more than 100 matches, or more rows than
#   the 40 of the window: the question first, y listing them, another key
#   going back to the line as it was; "notes2.txt" completed as "notes2" and
#   saved over.
# - A wide name (日本語): its data file is saved, and read back at the
#   next run under the same name typed again.
# - Ctrl-D at an empty line ends the input: the program exits with status 0;
#   so does Ctrl-Z, which inside a line does nothing.
# - Ctrl-C at a prompt ends the program.
# - A greeting longer than the program's output buffer, its ë cut in two by
#   the buffer's end, still shows every ë.
# - The refusal of an operand (verantis Zoë), written on standard error,
#   shows the operand as typed.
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
# again, up to three times in all. The pane's shell ignores the tty's
# interrupt, so that Ctrl-C reaches the program alone and the pane stays to
# show its exit status; $pane_setup runs in the pane before wine.
pane_setup=""
start() {
    local ready=$1 arguments="" shown
    shift
    for argument in "$@"; do arguments+=" '$argument'"; done
    for attempt in 1 2 3; do
        socket="$work/tmux-${#sockets[@]}"
        sockets+=("$socket")
        tmux -S "$socket" -f /dev/null new-session -d -x 100 -y 40 \
            "trap '' INT; $pane_setup env LC_ALL=C.UTF-8 WINEDEBUG=-all wine '$program'$arguments; echo \"exit status \$?\"; sleep 600"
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
# Whether a row of the screen is $1 and nothing more but spaces: what a
# shorter line drawn again leaves of the longer one before it is erased.
row_shown() {
    if ! screen | sed 's/ *$//' | grep -qxF -- "$1"; then
        echo "FAIL: no row of the screen is: $1"
        screen
        exit 1
    fi
}
# Each chat line is sent once the bot has answered the one before, so that
# the screen shows each line as it was edited.
answers=0
chat() {
    keys "$@" Enter
    answers=$((answers + 1))
    for _ in $(seq 600); do
        [ "$(screen | grep -c '^Bot: ')" -ge "$answers" ] && return 0
        sleep 0.1
    done
    echo "FAIL: no answer to chat line $answers"
    screen
    exit 1
}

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
rm "${files[0]}"

mkdir logs alpha1 alpha2 many wide
for number in $(seq -w 120); do : >"many/f$number.txt"; done
# One column of 50 rows in a window 100 wide.
for number in $(seq -w 50); do : >"wide/$number$(printf 'w%.0s' $(seq 58)).txt"; done
echo old >notes2.txt
: >notes2.csv
wide_name='日本語'
start "Enter your name:"
keys -l "$wide_name"
keys Enter
wait_for "Welcome, $wide_name!"
keys 1 Enter
wait_for "Select (1-2):"
keys 1 Enter
wait_for "You:"
keys -l 'x 😀'
chat C-w y
wait_for "You: x y"
keys -l 'x😀'
chat BSpace 'y'
chat 'bc' C-a 'a'
chat 'a' Tab 'b'
chat 'hello world' Left Left Left Left Left C-w 'X'
row_shown "You: Xworld"
chat 'docs/a.txt' M-BSpace
row_shown "You: docs/"
chat 'one two' C-Left 'X'
chat 'one two' C-w C-_
chat 'ab' Left C-d
chat 'abc' Left Left DC
chat Up
keys 'before'
wait_for "You: before"
# Wider, so that the pane still shows the console's 100 columns whole.
tmux -S "$socket" resize-window -x 120 -y 50
chat ' after'
tmux -S "$socket" resize-window -x 100 -y 40
keys 'quit' Enter
wait_for "Press Enter to continue..."
keys Enter 5 Enter
wait_for "User data saved!"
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
expected=$'You: x y\r\nYou: xy\r\nYou: abc\r\nYou: ab\r\nYou: Xworld\r\nYou: docs/\r\nYou: one Xtwo\r\nYou: one two\r\nYou: a\r\nYou: ac\r\nYou: ac\r\nYou: before after\r'
if [ "$(grep -a '^You: ' logs/mine.txt)" != "$expected" ] ||
    tr -d '\r\n' <logs/mine.txt | LC_ALL=C grep -q '[[:cntrl:]]'; then
    echo "FAIL: the conversation saved is not the lines as edited, or holds a control byte:"
    grep -a '^You: ' logs/mine.txt | od -c
    exit 1
fi
if [ -e notes2.txt.txt ] || ! cmp -s notes2.txt logs/mine.txt; then
    echo "FAIL: notes2 was not completed to its stem and saved over:"
    ls
    exit 1
fi

# The same wide name, typed again: its data file is found and read.
start "Enter your name:"
keys -l "$wide_name"
keys Enter
wait_for "Welcome back! Previous messages: 12"
wait_for "Choose (1-6):"
keys C-d
wait_for "exit status 0"
if screen | grep -q 'Choose (1-6): .'; then
    echo "FAIL: Ctrl-D at an empty line showed more than the line end:"
    screen
    exit 1
fi

# Ctrl-Z is the tty's stop character, which wine's console never sees; with
# none, tmux's Ctrl-Z reaches the console as the key. Inside a line it does
# nothing; at an empty line it ends the input.
pane_setup="stty susp undef;"
start "Enter your name:"
keys 'ab' C-z 'c'
wait_for "Enter your name: abc"
keys C-u C-z
wait_for "exit status 0"
if screen | grep -q 'Welcome'; then
    echo "FAIL: Ctrl-Z at an empty line did not end the input:"
    screen
    exit 1
fi
pane_setup=""

start "Enter your name:"
keys 'Kim'
wait_for "Enter your name: Kim"
keys C-c
wait_for "exit status"
if screen | grep -q 'Welcome'; then
    echo "FAIL: Ctrl-C at the name prompt did not end the program:"
    screen
    exit 1
fi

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

echo "the console edits lines with the editor's keys as a terminal does (an emoji one character), shows and saves names as typed, completes and lists file names, asks before a long listing, ends the input at Ctrl-D and Ctrl-Z and the program at Ctrl-C, and shows an operand refused as typed"
