#!/usr/bin/env bash
# Checks the decisions and the READMEs.
#
# docs/decisions/ (scripts/decisions-index.py --check): one file per module,
# named after the first folder its heading names, the heading its first line;
# every decision sits in a module file under its heading, no title and no id
# appears twice in the whole set, every entry has an id, no merge left a
# conflict marker, a repeated line or two versions of one line (the module
# files merge as a union of both sides, .gitattributes), the former page's
# committed index is gone and every "docs/decisions/<module>.md#id" that code
# cites exists in that file. The index, generated here and not committed, is
# written to build/decisions-index.md (python3 scripts/decisions-index.py
# --print writes it to the terminal).
#
# READMEs: the same leftovers of merges: a conflict marker, a heading, a table
# row or a section's entry given twice, a longer line repeated, or two lines of
# one paragraph that begin alike (both versions of a rewrapped sentence).
#
# With an argument it checks that folder (a repository laid out alike) instead
# of the one holding this script.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
status=0

python3 "$(dirname "$0")/decisions-index.py" --check --root "$root" --out "$root/build/decisions-index.md" || status=1

mapfile -t readmes < <(cd "$root" && { git ls-files --cached --others --exclude-standard '*README.md' 2>/dev/null \
    || find . -name README.md -not -path './build*' | sed 's|^\./||'; })
(cd "$root" && awk '
    FNR == 1 { delete heads; delete cells; delete names; delete lines; delete starts; fence = 0; intable = 0 }
    /^(<<<<<<<|=======|>>>>>>>)( |$)/ { printf "%s:%d: merge conflict marker\n", FILENAME, FNR; bad = 1 }
    /^```/ { fence = !fence; next }
    fence { next }
    {
        line = $0
        sub(/[ \t]+$/, "", line)
        if (line !~ /^\|/) { intable = 0; delete cells }
        if (line == "") delete starts
    }
    /^#+ / {
        key = line
        sub(/ \(.*$/, "", key)
        if (key in heads) { printf "%s:%d: heading \"%s\" also at line %d\n", FILENAME, FNR, key, heads[key]; bad = 1 }
        else heads[key] = FNR
        delete names
        next
    }
    /^\|/ {
        if (line ~ /^\|[ :|-]*$/) next
        if (!intable) { intable = 1; next }   # the header row
        cell = line
        sub(/^\| */, "", cell); sub(/ *\|.*$/, "", cell)
        if (cell in cells) { printf "%s:%d: table row \"%s\" also at line %d\n", FILENAME, FNR, cell, cells[cell]; bad = 1 }
        else cells[cell] = FNR
    }
    /^- (`|\*\*)[^:]*: / {
        name = line
        sub(/^- /, "", name); sub(/: .*$/, "", name)
        if (name in names) { printf "%s:%d: entry \"%s\" also at line %d of this section\n", FILENAME, FNR, name, names[name]; bad = 1 }
        else names[name] = FNR
    }
    # Continuation lines only: list items, rows, headings and lines that
    # start with a name may begin alike.
    length(line) >= 24 && line !~ /^(- |\||#|`|")/ {
        start = substr(line, 1, 24)
        if (start in starts) { printf "%s:%d: line begins like line %d of this paragraph (two versions of one sentence; if not, wrap the paragraph anew)\n", FILENAME, FNR, starts[start]; bad = 1 }
        else starts[start] = FNR
    }
    length(line) >= 30 && line !~ /^\|/ {
        if (line in lines) { printf "%s:%d: line repeats line %d\n", FILENAME, FNR, lines[line]; bad = 1 }
        else lines[line] = FNR
    }
    END { exit bad }
' "${readmes[@]}") || status=1
exit $status
