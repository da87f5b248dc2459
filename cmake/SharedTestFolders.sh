#!/bin/sh
# SharedTestFolders.sh <folder>: empties the CTest run's subfolder of the
# shared test folders (Shell/Tests/SharedTestFolders.h), named after the
# ctest process that runs this script (its parent, as it is every test's),
# and removes the subfolders of processes no longer running: runs stopped
# before their last test, and the test processes' own children that
# shared among themselves (a test that runs its executable again).
set -eu
folder="$1"
for run in "$folder"/*; do
    [ -e "$run" ] || continue
    kill -0 "${run##*/}" 2>/dev/null || rm -rf "$run"
done
rm -rf "$folder/$PPID"
