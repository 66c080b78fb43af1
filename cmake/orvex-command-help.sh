#!/bin/sh
# The --help text of every command and subcommand of orvex, as a help2man include section, so that
# the man page shows each command's options and not only the top-level help.
#   orvex-command-help.sh ORVEX OUTPUT
set -eu
orvex=$1
out=$2
tmp=$out.tmp
# Roff in no-fill mode: a backslash printed as such, a hyphen printed as a minus sign (options), and
# a line that would start a roff request or, for help2man, a section ([Option Group: Key]) or a
# pattern (/.../) kept as text.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.'[/]\\)/\\\\\\&\\1/"; }
# The names listed under "Subcommands:" in a help text.
subcommands() { awk '/^[A-Za-z ]*[Ss]ubcommands:/ {f = 1; next} f && /^[^ ]/ {f = 0} f && /^  +[a-z]/ {print $1}'; }
walk() {
  text=$("$orvex" "$@" --help)
  if [ $# -gt 0 ]; then
    printf '.SS "orvex %s"\n.nf\n' "$*"
    # The exit statuses, the same for every command, stand once in the tool's own help.
    printf '%s\n' "$text" | awk '/^Exit status:/ {exit} {print}' | roff
    printf '.fi\n'
  fi
  for sub in $(printf '%s\n' "$text" | subcommands); do
    walk "$@" "$sub"
  done
}
{
  printf '[COMMANDS]\n'
  walk
} >"$tmp"
mv "$tmp" "$out"
