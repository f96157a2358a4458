#!/usr/bin/env bash
# Builds Kelvane for i686 and x86_64 and makes the release archives
# build/dist/Kelvane-<version>-win32.zip and -win64.zip, then checks them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
for preset in win32 win64; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
done

echo "== release archives"
python3 scripts/package.py make
python3 scripts/package.py check
