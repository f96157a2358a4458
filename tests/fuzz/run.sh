#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target for SECONDS (default 20) from its seed corpus.
# New inputs go to build/fuzz/fuzz-work/<target>/, crashes to build/fuzz/fuzz-work/<target>-crashes/.
# Extra arguments go to every target (for example -jobs=2 -workers=2).
set -uo pipefail
secs=${1:-20}
shift || true
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root" || exit 1
cmake --preset fuzz >/dev/null || exit 1
cmake --build build/fuzz --target fuzz_themefile fuzz_picture fuzz_formdata fuzz_autoruninf fuzz_shelllink fuzz_shortcutkinds fuzz_journal || exit 1

work=$root/build/fuzz/fuzz-work
status=0
# name:max_len. A theme needs room for a few records; pictures and form data stay small; an
# autorun.inf is read up to 64 KB, so a little more shows the cut; a shortcut's parts and a journal's
# few lines fit in 4 KB; so do the other shortcut kinds, a compound file's 512-byte header too.
for entry in themefile:16384 picture:8192 formdata:4096 autoruninf:66000 shelllink:4096 shortcutkinds:4096 journal:4096; do
  name=${entry%%:*}
  maxlen=${entry##*:}
  mkdir -p "$work/$name" "$work/$name-crashes"
  # Inputs that once failed, replayed under the sanitizers first.
  fixtures=("$root/tests/fixtures/fuzz/${name}_"*)
  if [ -e "${fixtures[0]}" ] && ! "$root/build/fuzz/tests/fuzz/fuzz_$name" "${fixtures[@]}" >"$work/$name-fixtures.log" 2>&1; then
    status=1
    echo "fuzz_$name FAILED on a fixture; log: $work/$name-fixtures.log" >&2
    tail -n 40 "$work/$name-fixtures.log" >&2
  fi
  echo "== fuzz_$name for ${secs}s"
  if ! "$root/build/fuzz/tests/fuzz/fuzz_$name" "$work/$name" "$root/tests/fuzz/corpus/$name" \
      -max_total_time="$secs" -max_len="$maxlen" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=20 \
      -artifact_prefix="$work/$name-crashes/" -print_final_stats=1 "$@" 2>"$work/$name.log"; then
    status=1
    echo "fuzz_$name FAILED; log: $work/$name.log" >&2
    tail -n 40 "$work/$name.log" >&2
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+ +DONE" "$work/$name.log" || true
done
exit $status
