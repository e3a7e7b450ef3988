#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests, the lab tests (simulated devices in network
# namespaces, so this needs root), then the unit and engine tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and last every libFuzzer target over its seeds (scripts/fuzz.sh --seeds).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

if [ "$(id -u)" -ne 0 ]; then
    echo "The lab tests create network namespaces: run this as root." >&2
    exit 1
fi

scripts/build.sh build-asan -DSCOUTRIX_SANITIZE=ON -DSCOUTRIX_BENCHMARKS=OFF
echo "== Sanitizer build: unit and engine tests"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp" ctest --output-on-failure -L sanitize)

scripts/build.sh build
echo "== All tests"
(cd build && ctest --output-on-failure)

echo "== Fuzz targets: every seed once"
scripts/fuzz.sh --seeds
