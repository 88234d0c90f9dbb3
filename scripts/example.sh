#!/usr/bin/env bash
# Builds libvistune.so and runs the example host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target vistune_example_host
build/default/examples/vistune_example_host
