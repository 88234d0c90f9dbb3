#!/usr/bin/env bash
# Release build with warnings as errors, then the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --workflow --preset default
