#!/usr/bin/env python3
"""Keeps the modules tables of the READMEs in step with the module graph.

A README that holds the two marker lines below gets, between them, the table of
the modules (the library units of the graph the configure writes,
cmake/Velto.cmake) with a folder in the README's folder: each module's depth
(1 for a module that depends on no other module, else one more than the
deepest module it depends on, so a module includes only modules of lower
depth), its folders there and the modules of the same table it depends on.
Without --write it only compares: a table that differs from the graph fails,
naming the README (scripts/check-layers.sh runs it after the include check).

Usage: module-tables.py [--write] ROOT GRAPH
"""
import os
import subprocess
import sys

BEGIN = "<!-- The modules table, written by scripts/module-tables.py from the module graph: do not edit. -->"
END = "<!-- End of the modules table. -->"


def read_graph(path):
    kind, folders, depends = {}, {}, {}
    with open(path) as graph:
        for line in graph:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "unit":
                kind[words[1]] = words[2]
            elif words[0] == "folder":
                folders.setdefault(words[2], []).append(words[1])
            elif words[0] == "depends":
                depends.setdefault(words[1], []).extend(words[2:])
    modules = {u for u, k in kind.items() if k == "library"}
    return modules, folders, {u: [d for d in depends.get(u, []) if d in modules] for u in modules}


def depths(modules, depends):
    depth = {}

    def of(unit, trail):
        if unit in depth:
            return depth[unit]
        if unit in trail:  # a cycle: check-layers.sh reports it
            return 0
        trail.add(unit)
        depth[unit] = 1 + max((of(d, trail) for d in depends[unit]), default=0)
        trail.discard(unit)
        return depth[unit]

    for unit in sorted(modules):
        of(unit, set())
    return depth


def table(folder, modules, folders, depends, depth):
    inside = lambda f: f == folder or f.startswith(folder + "/")
    here = sorted((u for u in modules if any(inside(f) for f in folders.get(u, []))),
                  key=lambda u: (depth[u], u))
    if not here:
        return ["No module of the graph has a folder here."]
    rows = ["| module | depth | folders here | depends on, of this table |", "|---|---|---|---|"]
    for unit in here:
        own = sorted(f[len(folder) + 1:] or "." for f in folders[unit] if inside(f))
        below = sorted((d for d in depends[unit] if d in here), key=lambda d: (-depth[d], d))
        rows.append("| `%s` | %d | %s | %s |" % (unit, depth[unit], ", ".join("`%s`" % f for f in own),
                                              ", ".join("`%s`" % d for d in below) or "-"))
    lowest, highest = depth[here[0]], depth[here[-1]]
    rows += ["", "%d modules, at depths %d to %d." % (len(here), lowest, highest)]
    return rows


def main(argv):
    write = "--write" in argv
    args = [a for a in argv if a != "--write"]
    if len(args) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root, graph = args
    modules, folders, depends = read_graph(graph)
    depth = depths(modules, depends)
    listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard", "*README.md"],
                            capture_output=True, text=True)
    readmes = listed.stdout.split() if listed.returncode == 0 else [
        os.path.relpath(os.path.join(d, "README.md"), root) for d, _, names in os.walk(root)
        if "README.md" in names and "/build" not in d]
    bad = 0
    for readme in sorted(readmes):
        path = os.path.join(root, readme)
        if not os.path.isfile(path):
            continue
        lines = open(path).read().split("\n")
        if BEGIN not in lines:
            continue
        start = lines.index(BEGIN)
        if END not in lines[start:]:
            print("%s:%d: the modules table has no end marker (%s)" % (readme, start + 1, END))
            bad = 1
            continue
        end = lines.index(END, start)
        folder = os.path.dirname(readme)
        fresh = table(folder, modules, folders, depends, depth)
        if lines[start + 1:end] == fresh:
            continue
        if write:
            open(path, "w").write("\n".join(lines[:start + 1] + fresh + lines[end:]))
            print("module-tables: wrote %s" % readme)
        else:
            print("%s:%d: the modules table differs from the module graph; run python3 scripts/module-tables.py --write . %s"
                  % (readme, start + 2, graph))
            bad = 1
    return bad


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
