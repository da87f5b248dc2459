#!/usr/bin/env bash
# Runs module-tables.py over a small tree with a module graph of its own: a
# README's table between the markers is written from the graph (depths, the
# modules with a folder in the README's folder, their folders there and the
# table's modules they depend on), passes as written, and fails once the graph
# gains a dependency that changes a depth, or once the table is edited by hand;
# a README without the markers is left alone and a missing end marker fails.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tables="$here/module-tables.py"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
fail() { echo "module-tables-test: $*" >&2; exit 1; }

mkdir -p "$tree/Core" "$tree/Graphics/Low" "$tree/Graphics/High/Part" "$tree/Other"
begin='<!-- The modules table, written by scripts/module-tables.py from the module graph: do not edit. -->'
end='<!-- End of the modules table. -->'
printf '# Graphics\n\nIntro.\n\n%s\nold\n%s\n\nAfter.\n' "$begin" "$end" > "$tree/Graphics/README.md"
printf '# Other\n\nNo table.\n' > "$tree/Other/README.md"
cat > "$tree/graph.txt" <<'G'
# a graph as the configure writes it
unit Core library - Core/CMakeLists.txt
folder Core Core
unit Low library - Graphics/Low/CMakeLists.txt
folder Graphics/Low Low
depends Low Core
unit High library - Graphics/High/CMakeLists.txt
folder Graphics/High High
folder Graphics/High/Part High
depends High Low Core
unit High.tests tests High Graphics/High/CMakeLists.txt
folder Graphics/High/Tests High.tests
depends High.tests High
unit Other library - Other/CMakeLists.txt
folder Other Other
depends Other High
G
python3 "$tables" "$tree" "$tree/graph.txt" > "$tree/out" && fail "an unwritten table passed"
grep -q "Graphics/README.md:6: the modules table differs" "$tree/out" || fail "the stale table was not named: $(cat "$tree/out")"
python3 "$tables" --write "$tree" "$tree/graph.txt" >/dev/null
expected="# Graphics

Intro.

$begin
| module | depth | folders here | depends on, of this table |
|---|---|---|---|
| \`Low\` | 2 | \`Low\` | - |
| \`High\` | 3 | \`High\`, \`High/Part\` | \`Low\` |

2 modules, at depths 2 to 3.
$end

After."
[ "$(cat "$tree/Graphics/README.md")" = "$expected" ] || fail "written table: $(cat "$tree/Graphics/README.md")"
[ "$(cat "$tree/Other/README.md")" = "$(printf '# Other\n\nNo table.')" ] || fail "a README without markers changed"
python3 "$tables" "$tree" "$tree/graph.txt" > "$tree/out" || fail "the written table failed: $(cat "$tree/out")"

# A new dependency deepens both modules: the table is stale.
printf 'unit Base library - Base/CMakeLists.txt\nfolder Base Base\ndepends Core Base\n' >> "$tree/graph.txt"
python3 "$tables" "$tree" "$tree/graph.txt" > "$tree/out" && fail "a table stale by a new dependency passed"
python3 "$tables" --write "$tree" "$tree/graph.txt" >/dev/null
grep -q '^| `Low` | 3 |' "$tree/Graphics/README.md" || fail "the deeper depth was not written"

# A hand edit inside the markers fails; a missing end marker fails.
sed -i 's/^| `Low` | 3 |/| `Low` | 1 |/' "$tree/Graphics/README.md"
python3 "$tables" "$tree" "$tree/graph.txt" > /dev/null && fail "a hand-edited table passed"
printf '# Graphics\n\n%s\nold\n' "$begin" > "$tree/Graphics/README.md"
python3 "$tables" "$tree" "$tree/graph.txt" > "$tree/out" && fail "a table without its end marker passed"
grep -q "no end marker" "$tree/out" || fail "the missing end marker was not named: $(cat "$tree/out")"
echo "module-tables-test: ok"
