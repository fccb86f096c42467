#!/bin/sh
# Runs one CTest test with a home of its own: "FOLDER COMMAND [ARGUMENT...]"
# empties FOLDER, points HOME and the XDG data, config and cache folders
# into it and runs COMMAND in its place (exec: CTest's time-out ends the
# test itself). Every test is registered through it (zt_add_test and the
# test programs' suites, cmake/ZtTargets.cmake), so that no test, run by
# tools/run-tests.sh or by hand, reads or writes the home of the account
# that runs it: the products' preference files, the preset database and
# whatever the hosts and desktop helpers they start keep there. The folder
# stays after the test, for a look at what it left.
set -eu
home=$1
shift
rm -rf "$home"
mkdir -p "$home/.local/share" "$home/.config" "$home/.cache"
HOME=$home
XDG_DATA_HOME=$home/.local/share
XDG_CONFIG_HOME=$home/.config
XDG_CACHE_HOME=$home/.cache
export HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
# The user folders a session may name are the account's too.
unset XDG_DESKTOP_DIR XDG_DOWNLOAD_DIR
exec "$@"
