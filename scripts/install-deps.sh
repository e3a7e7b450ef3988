#!/usr/bin/env bash
# Installs the Debian packages Scoutrix builds, runs and tests with. Runs apt-get only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake
    qtbase5-dev qtbase5-dev-tools
    libcurl4-openssl-dev
    libbenchmark-dev
    python3 iproute2
    onvif-tools nmap
    python3-pyftpdlib
    lighttpd apache2-utils apache2
    xvfb xauth x11-apps
    clang libclang-rt-14-dev llvm-14
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # The tests start their own servers on loopback; packages must not start system services.
    policy=/usr/sbin/policy-rc.d
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' > "$policy"
        chmod +x "$policy"
        trap 'rm -f "$policy"' EXIT
    fi
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
