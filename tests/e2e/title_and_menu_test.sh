#!/usr/bin/env bash
# The real binary in a real 80x25 terminal (tmux): the title screen and main menu in
# their colours, Down moving the bar, Escape then N ending with exit 0 and the shell's
# screen back.
set -u
source "$(dirname "$0")/../support/tmux_lib.sh"
tmux_init "$@"

# An empty directory: the default file is made first, and its notice waits for a key.
before='echo shell-before; ' start_program
wait_text 3 'Has Been Created' || fail "no new-file notice"
keys Space
wait_row 8 'Main Menu' || fail "no main menu"
row 1 | grep -q 'VX Configuration Program v1.05' || fail "no title on row 1"
row 25 | grep -q 'Press F1 For Help' || fail "no hint on row 25"
row 2 | grep -q '▒▒▒▒▒▒▒▒' || fail "row 2 is not shade"
# The bar: black on light grey around the first entry; the others black on magenta.
wait_row 10 "${bar} *VX Defaults" || fail "bar not on VX Defaults"
row 12 | grep -Eq "${esc}\[45m.*VX Colors" || fail "VX Colors not on magenta"
row 1 | grep -Eq "${esc}\[44m" || fail "the title row is not on blue"

keys Down
wait_row 12 "${esc}\[47m *VX Colors" || fail "Down did not move the bar to VX Colors"
row 10 | grep -Eq "${esc}\[47m *VX Defaults" && fail "the bar stayed on VX Defaults"

keys Escape
wait_row 13 'Save Changes\?' || fail "no quit prompt"
keys n
expect_exit 0
screen | grep -q 'shell-before' || fail "the shell's screen is not back"
screen | grep -q '▒' && fail "the program's screen is still shown"
echo "PASS"
