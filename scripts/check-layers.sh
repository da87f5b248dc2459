#!/usr/bin/env bash
# Checks the include direction: fails when a source includes a header of a
# folder on its own layer or a higher one (other than a folder of its own
# line of the table), or when a source or an included header lies in a folder
# without a layer.
# The layers are listed in scripts/layers.txt; Runtime/README.md explains them.
#
# Usage: check-layers.sh [root]   (default: this checkout)
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

find . \( -path ./build -o -path ./.git -o -path ./out \) -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.c' -o -name '*.cpp' \) -print |
    sed 's|^\./||' | LC_ALL=C sort |
    awk -v table=scripts/layers.txt '
        function owner(path,    folder, best) {
            best = ""
            for (folder in layer)
                if (index(path, folder "/") == 1 && length(folder) > length(best))
                    best = folder
            return best
        }
        BEGIN {
            while ((getline line < table) > 0) {
                if (line ~ /^[ \t]*(#|$)/)
                    continue
                sub(/^[ \t]+/, "", line)
                count = split(line, field, /[ \t]+/)
                ++units
                for (i = 2; i <= count; ++i) {
                    sub(/\/+$/, "", field[i])
                    layer[field[i]] = field[1] + 0
                    unit[field[i]] = units
                    split(field[i], part, "/")
                    top[part[1]] = 1
                }
            }
            if (length(layer) == 0) {
                printf "%s: no layers listed\n", table
                bad = 1
                exit
            }
        }
        {
            file = $0
            from = owner(file)
            if (from == "") {
                folder = file
                sub(/\/[^\/]*$/, "", folder)
                sub(/\/Tests$/, "", folder)
                if (!(folder in unplaced))
                    unplaced[folder] = file
                next
            }
            number = 0
            while ((getline text < file) > 0) {
                ++number
                if (!match(text, /^[ \t]*#[ \t]*include[ \t]*["<][^">]+[">]/))
                    continue
                included = substr(text, RSTART, RLENGTH)
                sub(/^[^"<]*["<]/, "", included)
                sub(/[">]$/, "", included)
                split(included, part, "/")
                if (!(part[1] in top))
                    continue
                to = owner(included)
                if (to == "") {
                    printf "%s:%d: includes %s, whose folder has no layer in %s\n", file, number, included, table
                    bad = 1
                } else if (unit[to] != unit[from] && layer[to] >= layer[from]) {
                    printf "%s:%d: includes %s (layer %d, %s) from layer %d (%s): a folder includes only lower layers\n",
                        file, number, included, layer[to], to, layer[from], from
                    bad = 1
                }
            }
            close(file)
        }
        END {
            for (folder in unplaced) {
                printf "%s (%s, ...): the folder has no layer in %s; see Runtime/README.md to place it\n", folder, unplaced[folder], table
                bad = 1
            }
            exit bad
        }
    '
