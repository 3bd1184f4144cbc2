#!/usr/bin/env bash
# The real binary in a real 80x25 terminal (tmux): entry 2 of the filename colours
# edited to "exe" in colour 14 (yellow), shown in the grid, then saved with Y;
# lines 29 and 30 of VX.CFG must hold the new text and colour.
set -u
source "$(dirname "$0")/../support/tmux_lib.sh"
tmux_init "$@"

# Entry 1's text left empty, as in a new file: the load puts <DIR> there.
vx_cfg N "" > VX.CFG
start_program

wait_row 8 'Main Menu' || fail "no main menu"
keys Down Down Enter
wait_row 7 'Extensions And Colors' || fail "no filename colours editor"
text 8 | grep -q '║◄<DIR>►     <─>  ' || fail "the cursor did not start on entry 1"
keys Right Enter
wait_row 14 'Enter New Extension:' || fail "no edit window"
keys e x e
wait_row 16 'Select Color' || fail "the picker did not open after three letters"
text 14 | grep -q 'Enter New Extension' && fail "the edit window is still shown under the picker"
for _ in $(seq 13); do keys Right; done
wait_row 18 "${esc}\[97m<${esc}\[93m██${esc}\[97m>" || fail "the markers are not around the yellow swatch"
keys Enter
wait_row 8 "${esc}\[93mEXE" || fail "the grid does not show EXE in yellow"
keys Escape
wait_row 14 'Filename Colors' || fail "no main menu after Escape"
keys Escape
wait_row 13 'Save Changes\?' || fail "no quit prompt"
keys y
expect_exit 0

line() { sed -n "${1}p" "$work/VX.CFG"; }
[ "$(line 29)" = $'EXE  \r' ] || fail "line 29 is '$(line 29 | cat -v)'"
[ "$(line 30)" = $'14\r' ] || fail "line 30 is '$(line 30 | cat -v)'"
[ "$(line 27)" = $'<DIR>\r' ] || fail "line 27 is '$(line 27 | cat -v)'"
[ "$(line 31)" = $'\r' ] || fail "line 31 is '$(line 31 | cat -v)'"
[ "$(wc -l < "$work/VX.CFG")" = 86 ] || fail "the file does not have 86 lines"
echo "PASS"
