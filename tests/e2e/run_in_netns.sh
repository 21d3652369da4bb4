#!/usr/bin/env bash
# Runs one end-to-end scenario file inside a network namespace of its own:
# only loopback (and the fake printer address 10.77.0.5) exists there, so the
# fixed fake-site port never collides and nothing reaches a real network.
# It gets a single-instance folder of its own too (a mount namespace with an
# empty folder over the user's one in /tmp): that folder is the same for every
# start of a user, so scenarios running side by side would otherwise hand
# their starts over to each other's tills. Only that folder is covered, never
# all of /tmp, where the checkout and its build may live.
#   run_in_netns.sh <node> <scenario.test.mjs>
set -euo pipefail
node=$1
scenario=$2
if [[ -z ${ORV_E2E_BINARY:-} || ! -x ${ORV_E2E_BINARY} ]]; then
  echo "skipped: ORV_E2E_BINARY does not name an orvane-till built for the fake site" >&2
  exit 77
fi
if [[ $(id -u) -ne 0 ]] || ! command -v unshare >/dev/null; then
  echo "skipped: a network namespace needs root and unshare" >&2
  exit 77
fi
exec unshare --net --mount bash -c '
  set -e
  instance=/tmp/com.orvane.till-$(id -u)
  mkdir -p -m 0700 "$instance"
  mount -t tmpfs -o mode=0700 orv-e2e-instance "$instance"
  ip link set lo up
  ip addr add 10.77.0.5/32 dev lo
  exec "$0" --test --test-reporter=tap "$1"
' "$node" "$scenario"
