#!/bin/sh
# Runs a test in a network namespace of its own where the system allows it: only a loopback
# interface, so its servers' ports clash with nothing and nothing it sends can leave the machine.
# Root makes one directly; elsewhere a user namespace may; else the test runs on the machine's
# loopback with ports it finds free.
if [ -z "${SAVO_PRIVATE_NETWORK:-}" ]; then
    export SAVO_PRIVATE_NETWORK=1
    # A process namespace too: when the test ends, however it ends, the servers it started end with it.
    for how in "--net --pid --fork --kill-child" "--user --map-root-user --net --pid --fork --kill-child"; do
        # shellcheck disable=SC2086
        if unshare $how true 2>/dev/null; then
            exec unshare $how sh "$0" "$@"
        fi
    done
    echo "note: no private network namespace here; the test runs on the machine's loopback" >&2
    exec "$@"
fi
# A new namespace starts with its loopback interface down.
ip link set lo up || exit 1
exec "$@"
