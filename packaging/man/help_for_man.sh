#!/usr/bin/env bash
# Stands in for a program ($1) when help2man reads it: "--help" prints the program's help laid
# out the way help2man reads it, anything else (--version) goes to the program unchanged.
# The layout: the usage forms as "Usage:" and "or:" lines, a blank line before a list of
# options and after it, and the lines of a paragraph without their indentation, so that
# help2man makes one paragraph of them.
set -euo pipefail
program=$1
shift
[ "${1:-}" = --help ] || exec "$program" "$@"
"$program" --help | awk '
function indentOf(line) { match(line, /^ */); return RLENGTH }
function flushUsage(   i) {
    for (i = 1; i <= forms; i++)
        print (i == 1 ? "Usage: " : "  or:  ") form[i]
    forms = 0
    usage = 0
}
# "Usage:" on a line of its own, then one form a line, a long one continued further in.
/^Usage:[ \t]*$/ && !seenUsage { usage = 1; seenUsage = 1; next }
usage {
    if ($0 ~ /^  [^ ]/) { form[++forms] = substr($0, 3); next }
    if ($0 ~ /^   +[^ ]/ && forms > 0) { line = $0; sub(/^ +/, "", line); form[forms] = form[forms] " " line; next }
    flushUsage()
}
# An option printed once the next line shows where its text begins: an option whose text
# follows it after one blank only (a long option) gets a second one there, which help2man
# needs to tell the two apart.
function flushOption(textColumn) {
    if (pending == "")
        return
    if (textColumn > 0 && pending !~ /[^ ]  +[^ ]/ && substr(pending, textColumn, 1) == " ")
        pending = substr(pending, 1, textColumn) " " substr(pending, textColumn + 1)
    print pending
    pending = ""
}
/^[ \t]*$/ { flushOption(0); print ""; state = ""; next }
{
    indent = indentOf($0)
    flushOption(state == "option" && indent > optionIndent - optionShift + 1 ? indent + optionShift : 0)
    text = substr($0, indent + 1)
    # An option, with its text on the same line or none: it opens a list of options. At the
    # margin only at the start of a paragraph and followed by two blanks, since a sentence
    # may begin with an option too.
    if ((text ~ /^--[a-z]/ && indent >= 1 && indent <= 10) ||
        (indent == 0 && state == "" && text ~ /^--[a-z][^ ]*( [^ ]+)*  /)) {
        if (state != "" && state != "option")
            print ""
        optionIndent = indent < 2 ? 2 : indent
        optionShift = optionIndent - indent
        pending = sprintf("%*s%s", optionIndent, "", text)
        state = "option"
        next
    }
    # The text of the option, continued further in than the option itself (and moved as far
    # as the option was).
    if (state == "option" && indent > optionIndent - optionShift + 1) {
        printf "%*s%s\n", optionShift, "", $0
        next
    }
    # A form of the command: a paragraph of its own.
    if (text ~ /^yanzhou-cli /) {
        if (state != "")
            print ""
        print text
        state = "text"
        next
    }
    if (state == "option") {
        print ""
        state = ""
    }
    print text
    state = "text"
}
END {
    flushOption(0)
    if (usage)
        flushUsage()
}
'
