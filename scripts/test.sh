#!/usr/bin/env bash
# Builds the program and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
(cd build && ctest --output-on-failure --timeout 900 "$@")
# The .deb, installed and run as a user would (needs root, as in CI; skipped otherwise).
bash scripts/test-package.sh build
