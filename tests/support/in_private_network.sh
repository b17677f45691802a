#!/bin/sh
# Runs a test in a network namespace of its own where the system allows it: only a loopback
# interface, so its servers' ports clash with nothing and nothing it sends can leave the machine.
# Root makes one directly; elsewhere a user namespace may; else the test runs on the machine's
# loopback with ports it finds free.
if [ -z "${SAVO_PRIVATE_NETWORK:-}" ]; then
    export SAVO_PRIVATE_NETWORK=1
    if unshare --net true 2>/dev/null; then
        exec unshare --net sh "$0" "$@"
    fi
    if unshare --user --map-root-user --net true 2>/dev/null; then
        exec unshare --user --map-root-user --net sh "$0" "$@"
    fi
    echo "note: no private network namespace here; the test runs on the machine's loopback" >&2
    exec "$@"
fi
# A new namespace starts with its loopback interface down.
ip link set lo up || exit 1
exec "$@"
