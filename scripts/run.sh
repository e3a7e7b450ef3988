#!/usr/bin/env bash
# Builds Scoutrix and runs its scanner inside the lab: a private network of simulated devices of every family.
# Scoutrix broadcasts, so it never runs on this machine's real interfaces. Needs root (network namespaces).
# Arguments go to the lab: --per-family N, --families a,b,..., --max-delay-ms MS.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec python3 tests/lab/lab.py run "$@" -- build/tools/scoutrix-scan --format table
