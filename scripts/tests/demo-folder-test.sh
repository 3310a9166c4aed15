#!/usr/bin/env bash
# The working folder of scripts/demo: which folders it takes, refuses and reopens, what a
# reopened folder keeps, and what it says when a scratch folder goes.
#   demo-folder-test.sh <scripts/demo-folder.sh>
set -uo pipefail
source "$1"

work=$(mktemp -d "${TMPDIR:-/tmp}/demo-folder-test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A small demo folder as the build lays it out.
source_dir=$work/source
mkdir -p "$source_dir/TOTAL/LOADER" "$source_dir/TOTAL/DEVLIB" "$source_dir/TOTAL/TESTPLANS"
echo "project v1" >"$source_dir/demo.xprj"
echo "bench v1" >"$source_dir/bench.ini"
echo "plan v1" >"$source_dir/TOTAL/TESTPLANS/demo.diz"
echo "loader v1" >"$source_dir/TOTAL/LOADER/Quillor.so"
echo "devices v1" >"$source_dir/TOTAL/DEVLIB/veskdevices.so"

# Which folders are taken, and how: folder set-up, then the expected answer ("refused" when
# demo_folder_use must answer false with a reason on stderr).
expect_use() {
  local name=$1 want=$2 folder=$work/$1 got
  got=$(demo_folder_use "$folder" 2>"$work/stderr") || got=refused
  [ "$got" = "$want" ] || fail "$name: $got, expected $want"
  if [ "$want" = refused ]; then
    grep -q "$folder" "$work/stderr" || fail "$name: the refusal does not name the folder"
  fi
}
mkdir "$work/empty"
mkdir "$work/foreign" && echo "mine" >"$work/foreign/notes.txt"
mkdir "$work/marked" && printf '%s\n' "$demo_mark_text" >"$work/marked/$demo_mark_name"
mkdir "$work/unended" && printf '%s' "$demo_mark_text" >"$work/unended/$demo_mark_name"
mkdir "$work/othermark" && echo "something else" >"$work/othermark/$demo_mark_name"
mkdir "$work/linkedmark" && ln -s "$work/marked/$demo_mark_name" "$work/linkedmark/$demo_mark_name"
mkdir -p "$work/markfolder/$demo_mark_name"
echo "a file" >"$work/afile"
ln -s "$work/nowhere" "$work/deadlink"
expect_use absent new
expect_use empty new
expect_use marked reopen
expect_use unended reopen
expect_use foreign refused
expect_use othermark refused
expect_use linkedmark refused
expect_use markfolder refused
expect_use afile refused
expect_use deadlink refused

# A new folder gets the whole demo and the mark, and is then reopened.
fresh=$work/fresh
demo_fill_folder "$source_dir" "$fresh" new
cmp -s "$source_dir/demo.xprj" "$fresh/demo.xprj" || fail "new: the project was not copied"
cmp -s "$source_dir/TOTAL/TESTPLANS/demo.diz" "$fresh/TOTAL/TESTPLANS/demo.diz" ||
  fail "new: the plan was not copied"
[ "$(demo_folder_use "$fresh")" = reopen ] || fail "new: a folder the demo made is not reopened"

# The operator's work stays when the folder is reopened after a new build; the built libraries
# are the new build's.
echo "saved project" >"$fresh/demo.xprj"
echo "edited bench" >"$fresh/bench.ini"
rm "$fresh/TOTAL/TESTPLANS/demo.diz"
mkdir -p "$fresh/TOTAL/WORK/A" && echo "protocol" >"$fresh/TOTAL/WORK/A/t1.txt"
echo "journal" >"$fresh/Logger.txt"
echo "project v2" >"$source_dir/demo.xprj"
echo "bench v2" >"$source_dir/bench.ini"
echo "loader v2" >"$source_dir/TOTAL/LOADER/Quillor.so"
echo "devices v2" >"$source_dir/TOTAL/DEVLIB/veskdevices.so"
demo_fill_folder "$source_dir" "$fresh" reopen
[ "$(cat "$fresh/demo.xprj")" = "saved project" ] || fail "reopen: the saved project was replaced"
[ "$(cat "$fresh/bench.ini")" = "edited bench" ] || fail "reopen: the edited bench was replaced"
[ ! -e "$fresh/TOTAL/TESTPLANS/demo.diz" ] || fail "reopen: a file the operator removed came back"
[ "$(cat "$fresh/TOTAL/WORK/A/t1.txt")" = "protocol" ] || fail "reopen: a result was lost"
[ "$(cat "$fresh/Logger.txt")" = "journal" ] || fail "reopen: the journal was lost"
[ "$(cat "$fresh/TOTAL/LOADER/Quillor.so")" = "loader v2" ] || fail "reopen: the old loader stayed"
[ "$(cat "$fresh/TOTAL/DEVLIB/veskdevices.so")" = "devices v2" ] ||
  fail "reopen: the old device library stayed"

# A scratch folder goes with a word on where to keep one.
scratch=$work/scratch
mkdir -p "$scratch/TOTAL" && echo "saved project" >"$scratch/demo.xprj"
said=$(demo_remove_scratch "$scratch" 2>&1)
[ ! -e "$scratch" ] || fail "scratch: the folder is still there"
case "$said" in
  *"$scratch was removed"*"scripts/demo FOLDER"*) ;;
  *) fail "scratch: said \"$said\"" ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "demo folder: all cases pass"
