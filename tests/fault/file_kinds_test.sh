#!/usr/bin/env bash
# Saves through a symbolic link (it stays a link, its target gets the new content),
# of a file with mode 0600 (kept), and a malformed file with standard error
# unwritable (the exit code still says 106). No root needed.
set -u
bin=$(realpath "${1:?usage: fault_file_kinds_test.sh path/to/doduv}")
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
work=$(mktemp -d -t doduv-kinds-XXXXXX)
chmod 755 "$work"
source "$(dirname "$0")/lib.sh"

make_new_content

# check_link LINK TARGET-TEXT: LINK is still a symbolic link with the same target text.
check_link() {
    [ -L "$1" ] || { fail "$(basename "$1") is no longer a symbolic link"; return; }
    [ "$(readlink "$1")" = "$2" ] || fail "$(basename "$1") now points to $(readlink "$1"), not $2"
}

label="symbolic link to a file in another directory"
tried=$((tried + 1))
new_case
mkdir "$case/real"
mv "$case/dir/VX.CFG" "$case/real/settings.cfg"
ln -s ../real/settings.cfg "$case/dir/VX.CFG"
run_save "$case/dir" && check_run 0 new "$case/real/settings.cfg" 644
check_link "$case/dir/VX.CFG" ../real/settings.cfg
[ "$(ls -A "$case/dir")" = VX.CFG ] || fail "left beside the link: $(ls -A "$case/dir")"

label="chain of two links, the last one absolute"
tried=$((tried + 1))
new_case
mv "$case/dir/VX.CFG" "$case/dir/target.cfg"
ln -s "$case/dir/target.cfg" "$case/dir/middle"
ln -s middle "$case/dir/VX.CFG"
run_save "$case/dir" && also_there=middle check_run 0 new "$case/dir/target.cfg" 644
check_link "$case/dir/VX.CFG" middle
check_link "$case/dir/middle" "$case/dir/target.cfg"

label="mode 0600"
tried=$((tried + 1))
new_case
chmod 0600 "$case/dir/VX.CFG"
run_save "$case/dir" && check_run 0 new "" 600

label="mode 0600 through a link"
tried=$((tried + 1))
new_case
mv "$case/dir/VX.CFG" "$case/dir/private.cfg"
chmod 0600 "$case/dir/private.cfg"
ln -s private.cfg "$case/dir/VX.CFG"
run_save "$case/dir" && check_run 0 new "$case/dir/private.cfg" 600
check_link "$case/dir/VX.CFG" private.cfg

# No key is read: the malformed number stops the program before the first screen.
label="malformed number, standard error to /dev/full"
tried=$((tried + 1))
new_case
sed -i '4s/^.*\r$/12x\r/' "$case/dir/VX.CFG"
cp "$case/dir/VX.CFG" "$work/bad"
stderr_to=/dev/full run_save "$case/dir"
rc=$(cat "$case/rc")
if [ "$rc" = 106 ] && cmp -s "$case/dir/VX.CFG" "$work/bad" && cmp -s "$case/stty.before" "$case/stty.after"; then
    passed=$((passed + 1))
    echo "ok [$label]: exit 106, file untouched, terminal restored"
else
    fail "exit code $rc, expected 106, with the file untouched and the terminal restored"
fi

finish "file kinds"
