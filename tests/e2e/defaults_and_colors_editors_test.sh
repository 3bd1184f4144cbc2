#!/usr/bin/env bash
# The real binary in a real 80x25 terminal (tmux): the default settings editor and the
# colour editor as a user sees them, their help windows, one step in each, and the
# main menu back after each; Escape then N ends with exit 0 and the file untouched.
set -u
source "$(dirname "$0")/../support/tmux_lib.sh"
tmux_init "$@"

vx_cfg > VX.CFG
cp VX.CFG before.cfg
start_program PATH=

wait_text 8 'Main Menu' || fail "no main menu"
menu=$(screen)

keys Enter
wait_text 6 '╔═{12}\[ VX Default Settings \]═{12}╗' || fail "no default settings window"
row 9 | grep -Eq "${esc}\[93mDirect Screen Writes ${esc}\[97m\.\.\.\.\.${esc}\[96m ${bar}YES {11}" ||
    fail "row 9: label, leader or barred value wrong"
text 13 | grep -Eq 'Sort Files By \.{12} File Name {5}' || fail "row 13 is not the sort key"
text 17 | grep -q 'Directory Format ......... Two Columns' || fail "row 17 is not the directory format"

keys F1
wait_text 9 '\[ Help \]' || fail "no help window"
text 11 | grep -q 'Use Up/Down Arrows To Select Item' || fail "help row 11"
text 15 | grep -q '<ESC> Or <ENTER> To Return To Main Menu' || fail "help row 15"
# Down closes the help with its first byte and moves the bar with its second.
keys Down
wait_row 10 "${bar}NO {11}" || fail "Down did not close the help and move the bar"
keys Down Down Down Right
wait_row 13 "${bar}File Extension" || fail "Right did not step the sort key"
keys Escape
for _ in $(seq 50); do [ "$(screen)" = "$menu" ] && break; sleep 0.1; done
[ "$(screen)" = "$menu" ] || fail "the main menu is not back exactly"

keys Down Enter
wait_text 4 '\[ Sample Screen \]' || fail "no sample screen"
wait_text 19 '\[ Change Colors \]' || fail "no change colors window"
row 20 | grep -Eq "${bar} {7}Border {8}" || fail "the current item is not Border"
# The foreground in force where the top rule starts.
rule_color() { row 6 | sed 's/─.*//' | grep -Eo '\[[39][0-7]m' | tail -1; }
[ "$(rule_color)" = '[94m' ] || fail "the top rule is not light blue"
text 12 | grep -Eq 'Consuming [0-9,]+ Bytes Of Disk Space' || fail "no total line"
text 14 | grep -q '<Press Any Key To Continue, <ESC> To Abort>' || fail "no pause prompt"
sizes=$(text 7; text 8; text 9)
keys Right
for _ in $(seq 50); do [ "$(rule_color)" = '[92m' ] && break; sleep 0.1; done
[ "$(rule_color)" = '[92m' ] || fail "Right did not turn the border light green"
keys F1
wait_text 8 '\[ Help \]' || fail "no colour help window"
text 14 | grep -q 'Press <R> To Randomize Colors' || fail "colour help row 14"
keys x
wait_text 8 '01-01-80 12:00a │' || fail "the help did not close"
keys Escape
for _ in $(seq 50); do row 12 | grep -Eq "${bar} +VX Colors" && break; sleep 0.1; done
row 12 | grep -Eq "${bar} +VX Colors" || fail "the menu bar is not on VX Colors"
# A second visit: the same six sizes.
keys Enter
wait_text 4 '\[ Sample Screen \]' || fail "no sample screen on the second visit"
[ "$(text 7; text 8; text 9)" = "$sizes" ] || fail "the sizes changed between visits"
keys Escape
sleep 0.3
keys Escape
wait_text 13 'Save Changes\?' || fail "no quit prompt"
keys n
expect_exit 0
cmp -s VX.CFG before.cfg || fail "N at the quit prompt changed VX.CFG"
echo "PASS"
