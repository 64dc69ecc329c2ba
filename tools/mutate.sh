#!/usr/bin/env bash
# Mutation check: does a test fail when a rule is broken? Each entry of the
# list (tools/mutations.txt unless --list) is one small edit of one file. The
# script applies it, builds the test binary, runs it, puts the file back and
# prints "killed" (a test failed) or "survived" (every test passed: no test
# holds that rule). A developer's tool, not part of ./test.
#
#   tools/mutate.sh                       every entry, each against its own tests
#   tools/mutate.sh --full                every entry against the whole test binary
#   tools/mutate.sh boarding palette      only entries whose name contains a word given
#   tools/mutate.sh --list FILE --build-dir DIR
#
# An entry's "tests:" line (a gtest filter) makes its run fast but weaker: a
# test outside the filter that would have caught the edit is not asked.
# Before a claim that a rule is covered, run with --full.
#
# Exit status: 0 when every entry was killed; 1 when one survived, did not
# build or could not be applied; 2 for a bad list or a tree whose tests fail
# before any edit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

list=tools/mutations.txt
build=build/default
full=0
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --list) list=$2; shift ;;
    --build-dir) build=$2; shift ;;
    --full) full=1 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) only+=("$1") ;;
  esac
  shift
done

# ---------------------------------------------------------------- the list
# Entries are blocks of "key: value" lines, one blank line apart; "#" starts
# a comment line. Keys: name, file, find, replace, tests (optional). In find
# and replace, \n stands for a line break and \\ for a backslash.
names=() files=() finds=() replaces=() filters=()
parse() {
  local name="" file="" find="" replace="" tests="" have=0 line key value n=0
  flush() {
    if [ "$have" = 1 ]; then
      if [ -z "$name" ] || [ -z "$file" ] || [ -z "$find" ]; then
        echo "$list: the entry ending at line $n lacks a name, file or find" >&2
        exit 2
      fi
      names+=("$name") files+=("$file") finds+=("$find") replaces+=("$replace") filters+=("$tests")
    fi
    name="" file="" find="" replace="" tests="" have=0
  }
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    case "$line" in
      '#'*) continue ;;
      '') flush; continue ;;
    esac
    key=${line%%:*}
    value=${line#*:}
    value=${value# }
    case "$key" in
      name) name=$value ;;
      file) file=$value ;;
      find) find=$value ;;
      replace) replace=$value ;;
      tests) tests=$value ;;
      *) echo "$list:$n: unknown key '$key'" >&2; exit 2 ;;
    esac
    have=1
  done < "$list"
  flush
}
[ -f "$list" ] || { echo "no mutation list at $list" >&2; exit 2; }
parse

selected=()
for i in "${!names[@]}"; do
  if [ ${#only[@]} -eq 0 ]; then selected+=("$i"); continue; fi
  for word in "${only[@]}"; do
    if [[ "${names[$i]}" == *"$word"* ]]; then selected+=("$i"); break; fi
  done
done
[ ${#selected[@]} -gt 0 ] || { echo "no entry matches: ${only[*]}" >&2; exit 2; }

# ---------------------------------------------------------------- one edit
# MUTATE_FIND and MUTATE_REPLACE are taken literally, less their escapes.
edit() {  # FILE -> prints how often the text occurs; with "apply", replaces it when once
  MUTATE_FIND=$2 MUTATE_REPLACE=$3 perl -e '
    my ($file, $apply) = @ARGV;
    sub unescape { my $s = shift; $s =~ s/\\(\\|n)/$1 eq "n" ? "\n" : "\\"/ge; return $s }
    my $find = unescape($ENV{MUTATE_FIND});
    my $replace = unescape($ENV{MUTATE_REPLACE});
    open(my $in, "<:raw", $file) or die "cannot read $file: $!\n";
    local $/; my $text = <$in>; close $in;
    my ($count, $at) = (0, -1);
    for (my $p = index($text, $find); $p >= 0; $p = index($text, $find, $p + 1)) { $count++; $at = $p if $at < 0 }
    print "$count\n";
    exit 0 unless $apply && $count == 1;
    substr($text, $at, length $find) = $replace;
    open(my $out, ">:raw", $file) or die "cannot write $file: $!\n";
    print $out $text; close $out or die "cannot write $file: $!\n";
  ' "$1" "${4:-}"
}

# Every entry must name a file and a text found there exactly once, before anything is built.
bad=0
for i in "${selected[@]}"; do
  if [ ! -f "${files[$i]}" ]; then
    echo "refused: ${names[$i]}: no file ${files[$i]}" >&2; bad=1; continue
  fi
  count=$(edit "${files[$i]}" "${finds[$i]}" "${replaces[$i]}")
  if [ "$count" != 1 ]; then
    echo "refused: ${names[$i]}: its text occurs $count times in ${files[$i]}, not once" >&2; bad=1
  fi
done
[ "$bad" = 0 ] || exit 2

# ---------------------------------------------------------------- build, run, revert
scratch=$(mktemp -d)
pending=""  # the file under edit, its original kept in $scratch/original
# A plain copy, so the file is newer than what was built from the edit and the build takes it.
restore() {
  if [ -n "$pending" ]; then
    cp "$scratch/original" "$pending"
    pending=""
  fi
}
trap 'restore; rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

if [ ! -f "$build/build.ninja" ]; then
  echo "configuring $build"
  cmake --preset default -B "$build" >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; exit 2; }
fi
tests_binary=$build/curbside_tests

build_tests() { cmake --build "$build" --target curbside_tests >"$scratch/build.log" 2>&1; }
# Exit status of the test binary under FILTER (empty: all), stopping at the first failure; 124 when it hangs.
run_tests() {
  local filter=$1 args=(--gtest_brief=1)
  [ -n "$filter" ] && args+=("--gtest_filter=$filter")
  GTEST_FAIL_FAST=1 timeout 900 "$tests_binary" "${args[@]}" >"$scratch/tests.log" 2>&1
}
filter_of() { [ "$full" = 1 ] && echo "" || echo "${filters[$1]}"; }

# The tests must pass before any edit, or every entry would look killed.
baseline=""
for i in "${selected[@]}"; do
  f=$(filter_of "$i")
  if [ -z "$f" ]; then baseline=""; break; fi
  case ":$baseline:" in *":$f:"*) ;; *) baseline=${baseline:+$baseline:}$f ;; esac
done
echo "building and running the unchanged tree${baseline:+ (filter $baseline)}"
build_tests || { cat "$scratch/build.log" >&2; echo "the unchanged tree does not build" >&2; exit 2; }
if ! run_tests "$baseline"; then
  tail -n 30 "$scratch/tests.log" >&2
  echo "the tests fail before any edit" >&2
  exit 2
fi

killed=0 survived=0 broken=0
for i in "${selected[@]}"; do
  name=${names[$i]} file=${files[$i]} filter=$(filter_of "$i")
  cp "$file" "$scratch/original"
  pending=$file
  edit "$file" "${finds[$i]}" "${replaces[$i]}" apply >/dev/null
  start=$SECONDS
  by=""
  if ! build_tests; then
    verdict="no build"
    broken=$((broken + 1))
  else
    rc=0
    run_tests "$filter" || rc=$?
    if [ "$rc" = 0 ]; then
      verdict=survived
      survived=$((survived + 1))
    else
      verdict=killed
      killed=$((killed + 1))
      by=$(grep -m1 -o '^\[  FAILED  \] [A-Za-z0-9_/.]*' "$scratch/tests.log" | sed 's/^\[  FAILED  \] //' || true)
      [ "$rc" = 124 ] && by="(hung: stopped after 900 s)"
      [ -z "$by" ] && by="(the test binary exited with $rc)"
    fi
  fi
  restore
  printf '%-9s %-58s %4ss\n' "$verdict" "$name" $((SECONDS - start))
  [ -n "$by" ] && printf '          by %s\n' "$by"
done
# The last revert leaves the binary built from an edit: build it back.
build_tests || true

total=${#selected[@]}
echo "$total mutations: $killed killed, $survived survived, $broken did not build"
[ "$full" = 1 ] || echo "(each run limited to its entry's tests; --full asks every test)"
[ "$killed" = "$total" ]
