#!/usr/bin/env bash
# Checks that every std::atomic_thread_fence stands in the #else branch of an
# "#if defined(__SANITIZE_THREAD__)" block: the thread-sanitizer tree builds
# with -Werror=tsan, which refuses fences, and only test.sh builds that tree,
# after everything else. Prints each unguarded fence with its file and line;
# exits 1 when there is one. With a directory argument, checks that tree.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
exec python3 - <<'PY'
import re
import subprocess
files = subprocess.check_output(["git", "ls-files", "-co", "--exclude-standard", "*.h", "*.cpp"], text=True).split()
bad = 0
for path in files:
    if path.startswith("build"):
        continue
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    except OSError:
        continue
    for number, line in enumerate(lines, 1):
        if "atomic_thread_fence(" not in line or line.lstrip().startswith("//"):
            continue
        # The fence stands after an "#else" of its own block, whose "#if"
        # names the thread sanitizer.
        depth = 0
        guarded = False
        seen_else = False
        for above in reversed(lines[: number - 1]):
            text = above.strip()
            if text.startswith("#endif"):
                depth += 1
            elif text.startswith("#if"):
                if depth == 0:
                    guarded = seen_else and "__SANITIZE_THREAD__" in text
                    break
                depth -= 1
            elif text.startswith("#else") and depth == 0:
                seen_else = True
        if not guarded:
            print(f"{path}:{number}: a fence outside the #else branch of #if defined(__SANITIZE_THREAD__)")
            bad += 1
if bad:
    raise SystemExit(1)
print("check-fences: every fence is guarded for the thread sanitizer")
PY
