#!/usr/bin/env bash
# run-client.sh CLIENT BINDIR ARCHIVE MD5LIST [PASSWORD]
#
# Drives an installed program that runs `unace` (the one in BINDIR, first
# on PATH) on ARCHIVE, as a user of that program would, and checks what it
# lists and extracts against MD5LIST (md5sum lines, names relative to the
# destination):
#   mc           its extfs script uace: `list`, then `copyout` of every file
#   file_roller  file-roller --extract-to=DIR --force ARCHIVE on Xvfb with
#                openbox (tests/display/run-on-xvfb.sh)
#   patool       patool list, test and extract --outdir DIR
#   sandbox      unace x ARCHIVE DIR/ in the jail of $VEK_JAIL that kills
#                the process on linkat, renameat2, a thread or O_TMPFILE
#   refused      vekunace x -j1 and -j4 in that jail when it refuses those
#                calls with EPERM instead
# ARCHIVE "generated" stands for an archive of large files made here with
# $VEK_MKACE (the fixtures' files are too small for vekunace's threads).
# Exits 77 when the program is not installed.
set -u
client=$1 bindir=$2 archive=$3 md5=$4 password=${5:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$bindir:$PATH" HOME="$work/home" LC_ALL=C.UTF-8
mkdir -p "$HOME"
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
skip() {
  echo "SKIP: $*"
  exit 77
}

# The names of the list, one a line.
names() { sed -n 's/^[0-9a-f]\{32\}  //p' "$md5"; }

# The folder holds exactly the files of the list, with their checksums.
expect_exactly() {
  local dir=$1
  if ! (cd "$dir" && md5sum --check --quiet --strict "$md5"); then
    fail "$dir: checksums differ from $md5"
  fi
  local found listed
  found=$(cd "$dir" && find . -type f -printf '%P\n' | sort)
  listed=$(names | sort)
  if [ "$found" != "$listed" ]; then
    fail "$dir holds other files than $md5 lists:"
    diff <(echo "$listed") <(echo "$found") >&2
  fi
}

if [ "$archive" = generated ]; then
  [ -x "${VEK_MKACE:-}" ] || skip "no mkace"
  mkdir -p "$work/gen/big"
  for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    seq -f "line %g of file $i" 1 $((20000 * i)) >"$work/gen/big/file$i.txt"
  done
  (cd "$work/gen" && find big -type f -exec md5sum {} + >"$work/gen.md5")
  (cd "$work/gen" && "$VEK_MKACE" --method lz77 "$work/gen.ace" big >/dev/null) || fail "mkace: status $?"
  archive=$work/gen.ace md5=$work/gen.md5
fi
pw=()
[ -n "$password" ] && pw=("-p$password")

case "$client" in
sandbox | refused)
  [ -x "${VEK_JAIL:-}" ] || skip "no jail launcher (built with libseccomp, Debian libseccomp-dev)"
  # A run marked "again" goes over the files of the run before it: kept
  # without -y, replaced with it.
  if [ "$client" = sandbox ]; then
    runs=("kill $bindir/unace x" "again kill $bindir/unace x" "again kill $bindir/unace x -y")
  else
    runs=("eperm $bindir/vekunace x -j1" "eperm $bindir/vekunace x -j4" "again eperm $bindir/vekunace x -y -j4")
  fi
  for run in "${runs[@]}"; do
    first=$(names | head -n 1)
    again=0
    if [ "${run#again }" = "$run" ]; then
      rm -rf "$work/out"
    else
      run=${run#again } again=1
      echo changed >"$work/out/$first"
    fi
    # shellcheck disable=SC2086 # the run's words
    "$VEK_JAIL" $run "${pw[@]}" "$archive" "$work/out/" >"$work/log" 2>&1 </dev/null
    status=$?
    [ "$status" -eq 0 ] || fail "$run: status $status ($(tail -n 3 "$work/log"))"
    if [ "$again" -eq 1 ] && [ "${run% -y*}" = "$run" ]; then
      [ "$(cat "$work/out/$first")" = changed ] || fail "$run replaced $first without -y"
      grep -q "kept" "$work/log" || fail "$run does not say it kept $first"
    elif [ -d "$work/out" ]; then
      expect_exactly "$work/out"
    fi
    leftovers=$(find "$work/out" -name '.*' 2>/dev/null)
    [ -z "$leftovers" ] || fail "$run left temporary files: $leftovers"
  done
  ;;
mc)
  uace=/usr/lib/mc/extfs.d/uace
  [ -x "$uace" ] || skip "no $uace (Debian package mc)"
  "$uace" list "$archive" >"$work/list" || fail "uace list: status $?"
  # mc's own listing: mode, links, owner, group, size, date, time, name.
  # mc reads a name up to its first blank; such names are left out here.
  mkdir "$work/copies"
  n=0
  while IFS= read -r name; do
    case "$name" in *' '*) continue ;; esac
    n=$((n + 1))
    # copyout runs in a scratch folder, as mc does.
    mkdir "$work/scratch$n"
    (cd "$work/scratch$n" && "$uace" copyout "$archive" "$name" "$work/copies/$n") ||
      fail "uace copyout $name: status $?"
    want=$(grep -F "  $name" "$md5" | awk -v n="$name" 'substr($0, 35) == n { print $1 }')
    got=$(md5sum <"$work/copies/$n" 2>/dev/null | cut -c1-32)
    [ "$got" = "$want" ] || fail "copyout $name: checksum $got, expected $want"
    size=$(stat -c %s "$work/copies/$n" 2>/dev/null)
    awk -v n="$name" -v s="$size" '$8 == n && $5 == s { found = 1 } END { exit !found }' \
      "$work/list" || fail "uace list has no line for $name with size $size"
    rm -rf "$work/scratch$n"
  done < <(names)
  [ "$n" -gt 0 ] || fail "no file of $md5 checked"
  ;;
file_roller)
  command -v file-roller >/dev/null || skip "no file-roller"
  command -v dbus-run-session >/dev/null || skip "no dbus-run-session (Debian package dbus-bin)"
  mkdir "$work/out"
  # On a display of its own (a failure shows a dialog nobody answers: the
  # display's runner ends it after a while).
  status=0
  "$(dirname "$0")/../display/run-on-xvfb.sh" dbus-run-session -- file-roller \
    --extract-to="$work/out" --force "$archive" >"$work/log" 2>&1 || status=$?
  [ "$status" -eq 77 ] && skip "$(head -n 1 "$work/log")"
  [ "$status" -eq 0 ] || fail "file-roller: status $status ($(tail -n 3 "$work/log"))"
  expect_exactly "$work/out"
  ;;
patool)
  command -v patool >/dev/null || skip "no patool"
  patool --non-interactive list "$archive" >"$work/list" 2>&1 || fail "patool list: status $?"
  while IFS= read -r name; do
    grep -qF "$name" "$work/list" || fail "patool list does not show $name"
  done < <(names)
  patool --non-interactive test "$archive" >"$work/log" 2>&1 || fail "patool test: status $?"
  mkdir "$work/out"
  patool --non-interactive extract --outdir "$work/out" "$archive" >"$work/log" 2>&1 ||
    fail "patool extract: status $? ($(tail -n 3 "$work/log"))"
  expect_exactly "$work/out"
  ;;
*)
  echo "usage: run-client.sh mc|file_roller|patool|sandbox|refused BINDIR ARCHIVE MD5LIST [PASSWORD]" >&2
  exit 2
  ;;
esac
[ "$failed" -eq 0 ] && echo "$client: $archive as listed in $md5"
exit "$failed"
