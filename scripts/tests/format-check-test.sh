#!/usr/bin/env bash
# scripts/format-check on a small tree of its own: which files it lists, its exit status, and
# that --fix leaves nothing for it to list.
#   format-check-test.sh <scripts/format-check> <.clang-format>
set -uo pipefail
command -v "${CLANG_FORMAT:-clang-format}" >/dev/null || { echo "no clang-format"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/format-check-test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/src"
cp "$1" "$tree/scripts/format-check" && chmod +x "$tree/scripts/format-check"
cp "$2" "$tree/.clang-format"
good=$'int Add(int a, int b) { return a + b; }\n'
bad=$'int  Add( int a,int b ){return a+b;}\n'
printf '%s' "$good" >"$tree/src/Good.cpp"
printf '%s' "$good" >"$tree/src/Good.h"
printf '%s' "$bad" >"$tree/src/Bad.cpp"
printf '%s' "$bad" >"$tree/src/Bad.h"
printf '%s' "$bad" >"$tree/src/notes.txt"     # no C++ file
(cd "$tree" && git init -q && git add -A)
printf '%s' "$bad" >"$tree/src/Untracked.cpp"  # not the tree's: a build's or a scratch file

# Lists exactly the tracked sources and headers out of style, and fails.
out=$("$tree/scripts/format-check" 2>"$work/stderr")
status=$?
[ "$status" -eq 1 ] || fail "out of style: exit status $status, expected 1"
[ "$out" = $'src/Bad.cpp\nsrc/Bad.h' ] || fail "out of style: listed '$out'"
grep -q -- "--fix" "$work/stderr" || fail "out of style: no word of --fix"

# --fix rewrites them in the style and touches nothing else; the check then passes.
"$tree/scripts/format-check" --fix || fail "--fix: exit status $?"
[ "$(cat "$tree/src/Bad.cpp")" = "${good%$'\n'}" ] || fail "--fix: Bad.cpp is '$(cat "$tree/src/Bad.cpp")'"
[ "$(cat "$tree/src/notes.txt")" = "${bad%$'\n'}" ] || fail "--fix: rewrote a text file"
[ "$(cat "$tree/src/Untracked.cpp")" = "${bad%$'\n'}" ] || fail "--fix: rewrote an untracked file"
out=$("$tree/scripts/format-check" 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "after --fix: exit status $status, said '$out'"

# A style clang-format cannot read is no pass.
echo "BasedOnStyle: Nonesuch" >"$tree/.clang-format"
"$tree/scripts/format-check" >/dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || fail "unreadable style: exit status $status, expected 2"

[ "$failures" -eq 0 ] || exit 1
echo "format-check: all cases pass"
