#!/usr/bin/env bash
# Checks the shape of docs/decisions.md and of the READMEs.
#
# docs/decisions.md: every decision sits under a module heading, no decision
# title appears twice and no merge conflict is left (a merge that keeps both
# sides of an edited entry shows up as a repeated title); every entry has an
# id, no id repeats, the generated module list and docs/decisions-index.md are
# up to date and every "decisions.md#id" that code cites exists
# (scripts/decisions-index.py; run it without options to bring them in step).
#
# READMEs: the same leftovers of merges: a conflict marker, a heading, a table
# row or a section's entry given twice, a longer line repeated, or two lines of
# one paragraph that begin alike (both versions of a rewrapped sentence).
#
# With an argument it checks that folder (a repository laid out alike) instead
# of the one holding this script.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
file="$root/docs/decisions.md"
status=0

awk -v file="$file" '
    /^(<<<<<<<|=======|>>>>>>>)/ { printf "%s:%d: merge conflict marker\n", file, NR; bad = 1 }
    /^## / { heading = 1 }
    /^- (<a id="[^"]*"><\/a>)?\*\*/ {
        if (!heading) { printf "%s:%d: decision before the first module heading\n", file, NR; bad = 1 }
        title = $0
        sub(/^- (<a id="[^"]*"><\/a>)?\*\*/, "", title)
        sub(/\*\*.*$/, "", title)
        if (title in seen) {
            printf "%s:%d: decision \"%s\" also at line %d; keep one copy, under its module heading\n", file, NR, title, seen[title]
            bad = 1
        } else {
            seen[title] = NR
        }
    }
    END { exit bad }
' "$file" || status=1

python3 "$(dirname "$0")/decisions-index.py" --check --root "$root" || status=1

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
