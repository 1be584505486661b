#!/usr/bin/env bash
# Runs the full-disk export tests on a tmpfs of 64 KiB of their own, mounted
# in a private mount namespace: as root, or as a user through a user
# namespace. Exits 77 (skipped) where no such namespace can be made.
# Usage: full_disk.sh UI_TEST
set -euo pipefail
ui_test=$1
disk=$(mktemp -d)
trap 'rmdir "$disk"' EXIT
run='mount -t tmpfs -o size=64k tmpfs "$0" && PIDMODEL_FULL_DISK="$0" "$1" --gtest_filter="TrendExportOnFullDisk.*"'
probe='mount -t tmpfs -o size=64k tmpfs "$0"'
for namespace in "--mount" "--user --map-root-user --mount"; do
  # shellcheck disable=SC2086 # the options are words of their own
  if unshare $namespace sh -c "$probe" "$disk" 2>/dev/null; then
    # shellcheck disable=SC2086
    unshare $namespace sh -c "$run" "$disk" "$ui_test"
    exit
  fi
done
echo "no private mount namespace can be made here: skipped"
exit 77
