#!/usr/bin/env bash
# Builds Scoutrix and opens its window.
#   scripts/run.sh            on this machine's own network
#   scripts/run.sh --lab [--per-family N] [--families a,b] [--max-delay-ms MS]
#                             inside the lab, a private network of simulated devices (needs root)
#   scripts/run.sh --scan     the headless scanner inside the lab, printing a table
# Without a display the window opens under a virtual X server (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build

mode=host
case "${1:-}" in
--lab) mode=lab; shift ;;
--scan) mode=scan; shift ;;
esac

window=(build/app/scoutrix)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    window=(xvfb-run -a -s "-screen 0 1440x900x24" build/app/scoutrix)
fi

case "$mode" in
host) exec "${window[@]}" ;;
lab) exec /usr/bin/python3 tests/lab/lab.py run "$@" -- "${window[@]}" ;;
scan) exec /usr/bin/python3 tests/lab/lab.py run "$@" -- build/tools/scoutrix-scan --format table ;;
esac
