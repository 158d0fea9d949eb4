#!/bin/sh
# Runs a test program on a session bus of its own with a keyring daemon of its own, unlocked
# with a password made up for the run, in a home folder that is removed afterwards, so that
# nothing touches the user's keyring. Without dbus-run-session or gnome-keyring-daemon the
# program runs as it is and skips what needs the keyring.
set -u
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    OVERBROW_SECRET_SERVICE=absent exec "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
OVERBROW_KEYRING_PASSWORD=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
export OVERBROW_KEYRING_PASSWORD
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" OVERBROW_SECRET_SERVICE=private \
    dbus-run-session -- sh -c '
        printf %s "$OVERBROW_KEYRING_PASSWORD" |
            gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
        unset OVERBROW_KEYRING_PASSWORD
        exec "$@"' sh "$@"
