#!/usr/bin/env zsh
# Prints what zsh's completion offers for a command line, one candidate a line, as a user
# pressing Tab at its end would be offered it. $1: the folder holding the completion function,
# $2: the command line. A shell runs on a pseudo-terminal with compadd wrapped to write the
# matches to a file; a function run after each completion marks its end.
zmodload zsh/zpty || exit 2
emulate -L zsh
local folder=$1 line=$2
local matches=$(mktemp) text

zpty yz zsh -f -i || exit 2
zpty -w yz "PS1= PROMPT= RPROMPT=; fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w yz "compadd() {
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi
  local -a found; builtin compadd -O found \"\$@\"; print -rl -- \$found >> ${(q)matches}
  builtin compadd \"\$@\"
}"
# The marker is spelt in two pieces here, so that the echo of this line does not hold it.
zpty -w yz "yz-done() { print -n '<<comp''leted>>' }; comppostfuncs=(yz-done)"
zpty -n -w yz "$line"$'\t'
zpty -r yz text '*<<completed>>*' || exit 2
zpty -d yz
grep -v '^$' -- $matches | sort -u
rm -f -- $matches
