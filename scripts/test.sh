#!/usr/bin/env bash
# Sets up a Debian machine, builds everything (native tests, Kelvane.exe and kelvane-cli.exe for
# x86_64 and i686, the release archives) and runs every test: the archives' contents, unit (also
# under ASan and UBSan), end-to-end under Wine, and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds="${KV_FUZZ_SECONDS:-20}"

bash scripts/setup.sh

echo "== source checks"
# The two checks below, on made-up sources: each way of hiding a long body or a wrong include is caught.
python3 scripts/test_checks.py

echo "== layers"
python3 scripts/check_layers.py

echo "== function length"
# No function body over 80 lines but the exceptions the script names.
python3 scripts/check_function_length.py

echo "== format"
# The code keeps one style (.clang-format); a file that strays fails here with the lines to change.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

jobs="$(nproc)"
# asan builds the unit tests alone, with AddressSanitizer and UndefinedBehaviorSanitizer.
for preset in native asan; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
# The programs for i686 and x86_64, and the release archives and packages made from them and checked.
# Signed with a certificate made for this run alone, and verified, so that signing cannot rot.
bash scripts/ci-signing-cert.sh build/ci-signing
KV_SIGN_CERT=build/ci-signing/cert.pem KV_SIGN_KEY=build/ci-signing/key.pem \
  KV_SIGN_PASS_FILE=build/ci-signing/pass KV_SIGN_CA=build/ci-signing/ca.pem \
  bash scripts/package.sh

echo "== Kelvane.exe's load-time DLLs"
# Each DLL Windows loads with the program delays its first window; any other is loaded when first used.
# The import table only: what the process holds by the first paint is tests/e2e/test_startdlls.py's.
for arch in win64:x86_64 win32:i686; do
  exe="build/${arch%%:*}/app/Kelvane.exe"
  dlls="$("${arch##*:}-w64-mingw32-objdump" -p "$exe" | awk '/DLL Name/ {print toupper($3)}' | sort | tr '\n' ' ')"
  if [ "$dlls" != "ADVAPI32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL " ]; then
    echo "test.sh: $exe loads $dlls at start; load the new ones when first used (win32/systemlibrary.h)" >&2
    exit 1
  fi
done

echo "== tests"
export KV_E2E_REQUIRED=1
# --no-tests=error: a label or configure that selects nothing must not pass as "all tests passed".
ctest --test-dir build/native --output-on-failure --no-tests=error -j 1 | tee build/native/ctest.log
# A test that exits 77 reads as skipped to ctest, not failed: in this run none may.
if grep -q "The following tests did not run" build/native/ctest.log; then
  echo "test.sh: tests were skipped (above); this run must run them all" >&2
  exit 1
fi

echo "== unit tests under the sanitizers"
ctest --test-dir build/asan -L unit --output-on-failure --no-tests=error -j "$jobs"

if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== fuzzing, ${fuzz_seconds}s per target"
  if [ ! -f tests/fuzz/run.sh ]; then
    echo "test.sh: tests/fuzz/run.sh is missing: no fuzzing (KV_FUZZ_SECONDS=0 leaves it out)" >&2
    exit 1
  fi
  # Run with bash: a lost run bit must not skip the fuzzing. A fixed seed keeps this short run
  # repeatable; longer campaigns: tests/fuzz/run.sh SECONDS.
  bash tests/fuzz/run.sh "$fuzz_seconds" -seed="${KV_FUZZ_SEED:-1}"
fi
