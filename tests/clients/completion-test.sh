#!/usr/bin/env bash
# completion-test.sh COMPLETIONS_DIR BINDIR
#
# Loads the completion files with bash-completion's own functions and asks
# them what they offer for a table of half-typed command lines, in a folder
# with an archive made by mkace. Exits 77 without bash-completion.
set -u
dir=$1 bindir=$2
loader=/usr/share/bash-completion/bash_completion
[ -r "$loader" ] || {
  echo "SKIP: no $loader (Debian package bash-completion)"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export PATH="$bindir:$PATH"
mkdir -p "src/docs" out
echo readme >"src/docs/read me.txt"
echo notes >src/notes.txt
(cd src && mkace --method lz77 ../files.ace docs notes.txt >/dev/null) || exit 1
touch other.txt

# shellcheck disable=SC1090
source "$loader"
source "$dir/vekunace"
source "$dir/mkace"
# compopt works inside a completion that readline runs, not in a call like these.
compopt() { :; }

failed=0
# offers "COMMAND LINE" "EXPECTED, one word a line, sorted"
offers() {
  local line=$1 want=$2
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_${COMP_WORDS[0]}" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line' offers:"$'\n'"$got"$'\n'"expected:"$'\n'"$want"
    failed=1
  fi
}

offers "vekunace " "$(printf '%s\n' --help --version c e l p t x)"
offers "vekunace x --pa" "--password-file"
offers "vekunace l -" "$(printf '%s\n' -- --exclude --help --json --password-file -b -p -q -v | sort)"
offers "vekunace c x.ace y.zip --format t" "$(printf '%s\n' tar tar.gz tar.xz tar.zst)"
# Archives, and folders to look in.
offers "vekunace x " "$(printf '%s\n' files.ace out src)"
offers "vekunace t -p secret f" "files.ace"
offers "vekunace x files.ace do" "$(printf '%s\n' docs "docs/read me.txt")"
offers "vekunace x files.ace ou" "$(printf '%s\n' out/)"
offers "vekunace x files.ace out/ no" "notes.txt"
offers "vekunace x -o " "$(printf '%s\n' out src)"
offers "mkace --method " "$(printf '%s\n' blocked lz77 stored)"
offers "mkace --dictionary 1" "$(printf '%s\n' 128K 1M)"
offers "mkace --so" "--solid"
offers "mkace " "$(printf '%s\n' files.ace out src)"
offers "mkace new.ace o" "$(printf '%s\n' other.txt out)"
[ "$failed" -eq 0 ] && echo "completions: every line offers what it should"
exit "$failed"
