#!/usr/bin/env bash
# Saves that the system refuses, each ending with its error code and the old file
# intact: a read-only mount (30), a full tmpfs (28), an immutable file (1), a
# directory nobody may write in (13), and all that with standard error unwritable.
# Mounts, chattr and setpriv need root; the script skips when not run as root.
set -u
bin=$(realpath "${1:?usage: fault_environment_test.sh path/to/doduv}")
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
[ "$(id -u)" = 0 ] || { echo "SKIP: mounts, chattr and setpriv need root"; exit 77; }
work=$(mktemp -d -t doduv-env-XXXXXX)
chmod 755 "$work"
source "$(dirname "$0")/lib.sh"
mounts=()
trap 'for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done; chattr -R -i "$work" 2>/dev/null;
      tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
skipped=0
skip() { echo "skip [$label]: $*"; skipped=$((skipped + 1)); }

# A case whose directory is a fresh tmpfs of the given size holding the old file.
tmpfs_case() {
    new_case
    if ! mount -t tmpfs -o "size=$1,mode=755" tmpfs "$case/dir" 2>/dev/null; then return 1; fi
    mounts+=("$case/dir")
    old_config >"$case/dir/VX.CFG"
}

make_new_content

label="read-only mount"
tried=$((tried + 1))
if tmpfs_case 1m && mount -o remount,ro "$case/dir"; then
    run_save "$case/dir" && check_run 30 old
else skip "cannot mount a tmpfs here"; fi

label="full tmpfs"
tried=$((tried + 1))
if tmpfs_case 64k; then
    dd if=/dev/zero of="$case/dir/fill" bs=4k 2>/dev/null
    run_save "$case/dir" && check_run 28 old
else skip "cannot mount a tmpfs here"; fi

label="immutable file"
tried=$((tried + 1))
new_case
if chattr +i "$case/dir/VX.CFG" 2>/dev/null; then
    run_save "$case/dir" && check_run 1 old
    chattr -i "$case/dir/VX.CFG"
else skip "the file system of $work has no immutable flag"; fi

label="immutable directory and file"
tried=$((tried + 1))
new_case
if chattr +i "$case/dir/VX.CFG" "$case/dir" 2>/dev/null; then
    run_save "$case/dir" && check_run 1 old
    chattr -i "$case/dir" "$case/dir/VX.CFG"
else skip "the file system of $work has no immutable flag"; fi

# An immutable directory refuses the new copy, but the file itself may still be
# written: the save falls back to rewriting it in place.
label="immutable directory, writable file"
tried=$((tried + 1))
new_case
if chattr +i "$case/dir" 2>/dev/null; then
    run_save "$case/dir" && check_run 0 new
    chattr -i "$case/dir"
else skip "the file system of $work has no immutable flag"; fi

nobody=("$(command -v setpriv)" --reuid=65534 --regid=65534 --clear-groups)
label="directory without write permission, as nobody"
tried=$((tried + 1))
new_case
if "${nobody[@]}" true 2>/dev/null; then
    run_save "$case/dir" "${nobody[@]}" && check_run 13 old
    # The same directory with a file nobody may write: the in-place fallback.
    label="directory without write permission, file writable by nobody"
    tried=$((tried + 1))
    new_case
    chmod 666 "$case/dir/VX.CFG"
    run_save "$case/dir" "${nobody[@]}" && check_run 0 new
else skip "setpriv cannot change to the user nobody"; fi

# Standard error unwritable: the report is lost, the exit code still carries the error.
label="read-only mount, standard error to /dev/full"
tried=$((tried + 1))
if tmpfs_case 1m && mount -o remount,ro "$case/dir"; then
    stderr_to=/dev/full run_save "$case/dir" && stderr_to=/dev/full check_run 30 old
else skip "cannot mount a tmpfs here"; fi

[ $skipped = 0 ] || echo "$skipped case(s) skipped"
[ $skipped = "$tried" ] && { echo "SKIP: no environment fault could be set up"; exit 77; }
finish "environment faults"
