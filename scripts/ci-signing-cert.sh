#!/usr/bin/env bash
# Makes a throwaway code-signing certificate for one CI run: a CA, a signing certificate issued by it
# and its password-protected key, in DIR (default build/ci-signing). Nothing here is ever committed.
#
#   bash scripts/ci-signing-cert.sh DIR
#   KV_SIGN_CERT=DIR/cert.pem KV_SIGN_KEY=DIR/key.pem KV_SIGN_PASS_FILE=DIR/pass KV_SIGN_CA=DIR/ca.pem bash scripts/package.sh
set -euo pipefail
dir="${1:-build/ci-signing}"
case "$dir" in ""|/|.) echo "usage: ci-signing-cert.sh DIR" >&2; exit 64 ;; esac
rm -rf "$dir"
mkdir -p "$dir"
chmod 700 "$dir"
cd "$dir"
umask 077

openssl rand -hex 24 > pass
openssl req -x509 -newkey rsa:3072 -nodes -keyout ca-key.pem -out ca.pem -days 2 -sha256 \
  -subj "/CN=Kelvane CI throwaway CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:3072 -keyout key.pem -passout file:pass -out cert.csr -subj "/CN=Kelvane CI throwaway signer/O=Tavro" 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" "extendedKeyUsage=codeSigning" > cert.ext
openssl x509 -req -in cert.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -out cert.pem -days 2 -sha256 -extfile cert.ext 2>/dev/null
rm -f ca-key.pem cert.csr cert.ext ca.srl
echo "throwaway signing certificate: $dir/cert.pem (CA $dir/ca.pem)"
