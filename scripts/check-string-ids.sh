#!/usr/bin/env bash
# Checks that no two strings of a program's string tables share an id. The resource compiler
# keeps only one of two strings with the same id, without a word, and every message that asks
# for the other one then shows the wrong text.
#   check-string-ids.sh COMPILER RC_FILE [-IFOLDER ...]
# The resource script is run through the C preprocessor (as the resource compiler does), so
# that the ids are numbers wherever they were defined.
set -euo pipefail
compiler=$1 rc=$2
shift 2
text=$("$compiler" -E -P -xc -DRC_INVOKED "$@" "$rc")
ids=$(printf '%s\n' "$text" |
      awk '/^[ \t]*STRINGTABLE/{s=1; next} s && /^[ \t]*END/{s=0} s && /^[ \t]*[0-9]+[ \t]/{print $1}')
[ -n "$ids" ] || { echo "check-string-ids: $rc: no string table found" >&2; exit 1; }
dups=$(printf '%s\n' "$ids" | sort -n | uniq -d)
if [ -n "$dups" ]; then
  echo "check-string-ids: $rc: ids used by more than one string:" $dups >&2
  exit 1
fi
echo "check-string-ids: $rc: $(printf '%s\n' "$ids" | wc -l) strings, each with its own id"
