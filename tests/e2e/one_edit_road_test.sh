#!/usr/bin/env bash
# The road of one edit with the real binary in a real 80x25 terminal (tmux): VX.CFG
# with "N" on line 10, Enter, Down x4, Right, Escape, Escape, Y: line 10 becomes "E",
# every other line stays as it was, and the exit code is 0.
set -u
source "$(dirname "$0")/../support/tmux_lib.sh"
tmux_init "$@"

vx_cfg N > VX.CFG
vx_cfg E > want.cfg
start_program PATH=

wait_text 8 'Main Menu' || fail "no main menu"
keys Enter
wait_text 13 'Sort Files By \.{12} File Name ' || fail "no default settings editor with File Name"
keys Down Down Down Down Right
wait_text 13 'Sort Files By \.{12} File Extension' || fail "Right did not step the sort key to E"
keys Escape
wait_text 10 'VX Defaults' || fail "the menu is not back"
sleep 0.3
keys Escape
wait_text 13 'Save Changes\?' || fail "no quit prompt"
keys y
expect_exit 0
[ "$(sed -n 10p VX.CFG)" = $'E\r' ] || fail "line 10 is not E"
cmp -s VX.CFG want.cfg || fail "the saved file differs beyond line 10: $(cmp VX.CFG want.cfg)"
echo "PASS"
