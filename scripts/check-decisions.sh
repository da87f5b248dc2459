#!/usr/bin/env bash
# Checks the shape of docs/decisions.md: every decision sits under a module
# heading, no decision title appears twice and no merge conflict is left.
# A merge that keeps both sides of an edited entry shows up as a repeated title.
set -euo pipefail
file="${1:-$(dirname "$0")/../docs/decisions.md}"

awk -v file="$file" '
    /^(<<<<<<<|=======|>>>>>>>)/ { printf "%s:%d: merge conflict marker\n", file, NR; bad = 1 }
    /^## / { heading = 1 }
    /^- \*\*/ {
        if (!heading) { printf "%s:%d: decision before the first module heading\n", file, NR; bad = 1 }
        title = $0
        sub(/^- \*\*/, "", title)
        sub(/\*\*.*$/, "", title)
        if (title in seen) {
            printf "%s:%d: decision \"%s\" also at line %d; keep one copy, under its module heading\n", file, NR, title, seen[title]
            bad = 1
        } else {
            seen[title] = NR
        }
    }
    END { exit bad }
' "$file"
