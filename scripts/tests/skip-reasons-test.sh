#!/usr/bin/env bash
# scripts/skip-reasons on a ctest run of real GoogleTest skips, run in parallel as scripts/test
# runs them: each skipped test is listed once with its reason, the others not at all.
#   skip-reasons-test.sh <scripts/skip-reasons> <skip probe program>
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/skip-reasons-test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

# As gtest_discover_tests registers tests: one GoogleTest test a ctest test.
for test in WithReason ReasonOfTwoLines WithoutReason Runs; do
  printf 'add_test(SkipProbe.%s "%s" "--gtest_filter=SkipProbe.%s")\n' "$test" "$2" "$test"
  printf 'set_tests_properties(SkipProbe.%s PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")\n' "$test"
done >"$work/CTestTestfile.cmake"
ctest --test-dir "$work" -j 4 >/dev/null

got=$("$1" "$work" | sort)
want=$(sort <<'TEXT'
skipped: SkipProbe.ReasonOfTwoLines: first line; second line
skipped: SkipProbe.WithReason: no mount namespace here
skipped: SkipProbe.WithoutReason: (no reason given)
3 test(s) skipped
TEXT
)
if [ "$got" != "$want" ]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$want" "$got" >&2
  exit 1
fi
# Without a run there is nothing to list.
[ -z "$("$1" "$work/none")" ] || { echo "a folder without a run lists skips" >&2; exit 1; }
echo "skip reasons: all cases pass"
