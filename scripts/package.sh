#!/usr/bin/env bash
# Builds Kelvane for i686 and x86_64 and makes the release archives
# build/dist/Kelvane-<version>-win32.zip and -win64.zip, the Windows Installer packages
# Kelvane-<version>-x86.msi and -x64.msi, SHA256SUMS and the winget manifests, then checks them.
# Signs the programs and packages when KV_SIGN_CERT and KV_SIGN_KEY name a certificate and its key
# (KV_SIGN_PASS_FILE or KV_SIGN_PASS for the key's password; see scripts/package.py).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
for preset in win32 win64; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
done

echo "== release archives and packages"
python3 scripts/package.py make
python3 scripts/package.py check
