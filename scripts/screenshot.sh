#!/usr/bin/env bash
# Scans the lab from the window under a virtual X display and saves docs/screenshot.png. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec /usr/bin/python3 tests/lab/lab.py run --per-family 1 -- \
    xvfb-run -a -s "-screen 0 1440x900x24" build/tests/engine/scoutrix-window-screenshot docs/screenshot.png \
    "${SCOUTRIX_SCREENSHOT_USER:-admin}" "${SCOUTRIX_SCREENSHOT_PASSWORD:-admin123}"
