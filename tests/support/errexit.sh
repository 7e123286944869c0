# Sourced by the shell tests that run with set -e: a command whose failure ends the test says so,
# as a FAILED line with the command, its status and where it stands, so that no way out of a test
# but a pass is silent. Failures inside command substitutions and subshells are said once, by the
# command of the test's own shell that they fail (the one that ends it).
set -E
trap 'errexit_said $? "$BASH_COMMAND" "${BASH_SOURCE[0]:-$0}" "$LINENO"' ERR
errexit_said() {
  [ "$BASH_SUBSHELL" = 0 ] || return "$1"
  local in=${FUNCNAME[1]:-main}
  [ "$in" = main ] && in= || in=", in $in"
  echo "FAILED: '$2' ended with status $1 (line $4 of ${3##*/}$in)"
  return "$1"
}
