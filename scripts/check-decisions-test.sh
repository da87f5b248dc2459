#!/usr/bin/env bash
# Runs check-decisions.sh over a small tree made here: a page whose ids and
# generated lists are in step passes; a stale index, an entry without an id, a
# repeated id, a citation of an unknown id, a repeated decision and each kind
# of README leftover fail, naming the line.
set -euo pipefail
scripts="$(cd "$(dirname "$0")" && pwd)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs" "$tree/Core/Low"

cat > "$tree/docs/decisions.md" <<'PAGE'
# Decisions

Intro.

## Low (`Core/Low`)

- **First decision.** Decided. Reason: tested.
- **Second decision with a title
  over two lines.** Decided too.
PAGE
printf '# Core/Low\n\nThe lowest folder.\n\n- `Low.h`: the low part.\n' > "$tree/Core/Low/README.md"
printf '// Implements docs/decisions.md#first-decision.\nint low;\n' > "$tree/Core/Low/Low.cpp"

check() { bash "$scripts/check-decisions.sh" "$tree" > "$tree/out" 2>&1; }
expect_pass() { check || { cat "$tree/out"; echo "FAIL: $1 should pass"; exit 1; }; }
expect_fail() { # what, the text the report must hold
    if check; then echo "FAIL: $1 should fail"; exit 1; fi
    grep -qF -- "$2" "$tree/out" || { cat "$tree/out"; echo "FAIL: $1 should report \"$2\""; exit 1; }
}
generate() { python3 "$scripts/decisions-index.py" --root "$tree" > /dev/null; }
keep() { cp -r "$tree/docs" "$tree/Core" "$tree/.kept-$1"; }
restore() { rm -rf "$tree/docs" "$tree/Core"; cp -r "$tree/.kept-$1/docs" "$tree/.kept-$1/Core" "$tree/"; }
mkdir -p "$tree/.kept-a" "$tree/.kept-b"

expect_fail "a page without ids" 'decisions.md:7: decision "First decision." has no id'
generate
grep -qF -- '- <a id="first-decision"></a>**First decision.**' "$tree/docs/decisions.md" || { echo "FAIL: no id given"; exit 1; }
grep -qF -- '<a id="second-decision-with-a-title-over"></a>' "$tree/docs/decisions.md" || { echo "FAIL: no id for a wrapped title"; exit 1; }
expect_pass "a generated page"
keep a

printf -- '- **Third decision.** New.\n' >> "$tree/docs/decisions.md"
expect_fail "a new entry before the index is regenerated" 'decision "Third decision." has no id'
generate
expect_pass "the regenerated page"
sed -i 's/Third decision/Third, renamed/' "$tree/docs/decisions.md"
expect_fail "a renamed entry with the old index" 'docs/decisions-index.md: stale'
generate
grep -qF 'id="third-decision"' "$tree/docs/decisions.md" || { echo "FAIL: a renamed title lost its id"; exit 1; }
restore a

sed -i 's/id="second-decision-with-a-title-over"/id="first-decision"/' "$tree/docs/decisions.md"
expect_fail "a repeated id" 'id "first-decision" also at line'
restore a

printf -- '- <a id="first-again"></a>**First decision.** Again.\n' >> "$tree/docs/decisions.md"
expect_fail "a repeated decision" 'decision "First decision." also at line'
restore a

printf '// See docs/decisions.md#no-such-decision.\n' >> "$tree/Core/Low/Low.cpp"
expect_fail "a citation of an unknown id" 'Core/Low/Low.cpp:3: cites decision "no-such-decision"'
restore a

sed -i '/^<!-- module index/,/^<!-- end of module index -->/d' "$tree/docs/decisions.md"
expect_fail "a page without its module index" 'the module index is stale'
restore a
keep b

readme="$tree/Core/Low/README.md"
printf '| Folder | Holds |\n|---|---|\n| `A` | one |\n| `B` | two |\n| `A` | one, later |\n' >> "$readme"
expect_fail "a repeated table row" 'README.md:10: table row "`A`" also at line 8'
restore b
printf '\n## Part (old)\n\n## Part (new)\n' >> "$readme"
expect_fail "a repeated heading" 'heading "## Part" also at line'
restore b
printf -- '- `Low.h`: the low part, as it was.\n' >> "$readme"
expect_fail "a repeated entry of a section" 'entry "`Low.h`" also at line 5 of this section'
restore b
printf '\nThe low part holds the lowest code of the tree,\nwhich nothing else may include.\nThe low part holds the lowest code, and\nnothing else includes it.\n' >> "$readme"
expect_fail "two versions of one sentence" 'README.md:9: line begins like line 7 of this paragraph'
restore b
printf '\nA line long enough to count as a repeated one.\n\nA line long enough to count as a repeated one.\n' >> "$readme"
expect_fail "a repeated line" 'line repeats line 7'
restore b
printf '<<<<<<< HEAD\n' >> "$readme"
expect_fail "a conflict marker" 'merge conflict marker'
restore b
expect_pass "the restored tree"
echo "check-decisions-test: ok"
