#!/usr/bin/env bash
# The command line writing onto a disk that fills: a tmpfs of 64 KiB of its
# own in a private mount namespace (as root, or through a user namespace).
# Standard output and --csv must both fail with exit status 2 and the plain
# words "the disk is full", and --csv must leave the file it would replace.
# Exits 77 (skipped) where no such namespace can be made.
# Usage: full_disk.sh PROGRAM EXAMPLES_DIR
set -euo pipefail
if [ "${1:-}" = "--inside" ]; then
  disk=$2 program=$3 examples=$4
  mount -t tmpfs -o size=64k tmpfs "$disk"
  echo old >"$disk/keep.csv"
  status=0
  "$program" --run "$examples/step-response.json" --ticks 5000 >"$disk/out.csv" 2>"$disk/../err1" || status=$?
  if [ "$status" -ne 2 ] || ! grep -q "the disk is full" "$disk/../err1"; then
    echo "standard output onto a full disk: exit $status: $(cat "$disk/../err1")"
    exit 1
  fi
  status=0
  "$program" --run "$examples/step-response.json" --ticks 5000 --csv "$disk/keep.csv" 2>"$disk/../err2" || status=$?
  if [ "$status" -ne 2 ] || ! grep -q "the disk is full" "$disk/../err2"; then
    echo "--csv onto a full disk: exit $status: $(cat "$disk/../err2")"
    exit 1
  fi
  [ "$(cat "$disk/keep.csv")" = old ] || { echo "--csv replaced the old file"; exit 1; }
  echo "both writes failed with exit 2 and said the disk is full; the old file is kept"
  exit 0
fi
program=$1
examples=$2
work=$(mktemp -d)
mkdir "$work/disk"
trap 'rm -rf "$work"' EXIT
for namespace in "--mount" "--user --map-root-user --mount"; do
  # shellcheck disable=SC2086 # the options are words of their own
  if unshare $namespace sh -c 'mount -t tmpfs -o size=64k tmpfs "$0"' "$work/disk" 2>/dev/null; then
    # shellcheck disable=SC2086
    unshare $namespace "$0" --inside "$work/disk" "$program" "$examples"
    exit
  fi
done
echo "no private mount namespace can be made here: skipped"
exit 77
