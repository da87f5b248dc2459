#!/usr/bin/env python3
"""Keeps the decisions in docs/decisions/ in step and navigable.

Each module has one file, docs/decisions/<slug>.md, named after the first
folder its heading names ("Runtime/Camera/Shadows" gives
runtime-camera-shadows.md). The file's first line is the module heading,
the module's decisions follow as list items, each starting with its id
anchor and its bold title:

    # Logging (`Runtime/Logging`)

    - <a id="log-console-lines"></a>**Log console lines.** What was decided...

The id is made once from the title, when the entry is new, and never changes
after (a later edit of the title keeps it); ids are unique across all the
files, so code cites a decision as "docs/decisions/runtime-logging.md#log-
console-lines" (written on one line) where it implements it.

Without options the script gives an id to every entry that has none. With
--check it changes nothing in the tree and fails, naming the file and line,
when an entry sits outside a module file or before its heading, a file holds
a second heading, is not named after its heading's first folder or names a
folder another file names, an entry lacks an id or its id is malformed, a
title or an id appears twice in the whole set, a merge left a conflict
marker, a repeated line or two versions of one line, the committed index of
the former single page is still there, or code cites an id that does not
exist or cites it in a file that does not hold it. --print writes the index
(the modules by folder, every decision by title with its id and file) to
standard output, --out PATH into a file; nothing generated is committed.

While the former single page docs/decisions.md is still in the tree and no
module file exists yet, every check runs on the page as
scripts/decisions-split.py would split it, and cites of the page's form
"docs/decisions.md#id" count as cites of the id.
"""

import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

FOLDER = "docs/decisions"
PAGE = "docs/decisions.md"
OLD_INDEX = "docs/decisions-index.md"
README = FOLDER + "/README.md"
ANCHOR = re.compile(r'^- <a id="([^"]*)"></a>\*\*')
ENTRY = re.compile(r"^- (?:<a id=\"[^\"]*\"></a>)?\*\*")
ID_FORM = re.compile(r"^[a-z0-9]+(?:-[a-z0-9]+)*$")
# A cite of a module file and one of the former single page.
CITATION = re.compile(r"docs/decisions/([A-Za-z0-9_.-]+)\.md#([A-Za-z0-9_-]+)")
PAGE_CITATION = re.compile(r"(?<![\w.-])decisions\.md#([A-Za-z0-9_-]+)")
CONFLICT = re.compile(r"^(<<<<<<<|=======|>>>>>>>)( |$)")
# The scripts that describe the cite forms rather than cite.
DESCRIBING = {"scripts/decisions-index.py", "scripts/decisions-split.py", "scripts/check-decisions.sh",
              "scripts/check-decisions-test.sh"}
ID_WORDS = 6
# Two lines of one entry that begin with this many equal characters are two
# versions of one line a merge kept (the READMEs' check, a little longer:
# the entries' prose repeats short openings).
ALIKE = 28
REPEATED = 30


def folders_of(heading):
    """The folders a module heading names in its closing parentheses."""
    m = re.search(r"\(([^()]*)\)\s*$", heading)
    return re.findall(r"`([^`]+)`", m.group(1)) if m else []


def module_slug(folder):
    """The module file's name for the first folder of its heading."""
    return re.sub(r"[^a-z0-9]+", "-", folder.strip("/").lower()).strip("-")


def title_slug(title, used):
    """A new entry's id: the first words of its title, longer until unique."""
    words = re.findall(r"[a-z0-9]+", title.lower().replace("'", ""))
    if not words:
        words = ["decision"]
    count = min(ID_WORDS, len(words))
    while True:
        slug = "-".join(words[:count])
        if slug not in used:
            break
        if count < len(words):
            count += 1
            continue
        n = 2
        while "%s-%d" % (slug, n) in used:
            n += 1
        slug = "%s-%d" % (slug, n)
        break
    used.add(slug)
    return slug


class Entry:
    def __init__(self, source, line, title, ident):
        self.source, self.line, self.title, self.ident = source, line, title, ident

    @property
    def module(self):
        return self.source.module_at(self.line)

    def where(self):
        return "%s:%d" % (self.source.name(self.line), self.source.line_number(self.line))


class Module:
    """One module's heading and decisions: a module file, or a section of
    the former page."""

    def __init__(self, heading, path, source, heading_line):
        self.heading, self.path, self.source, self.heading_line = heading, path, source, heading_line
        self.folders = folders_of(heading)
        self.title = re.sub(r"\s*\([^()]*\)\s*$", "", heading)


class Source:
    """A file holding decisions: a module file (its heading "# ") or the
    former page (one heading "## " per module)."""

    def __init__(self, path, lines, page=False):
        self.path, self.lines, self.page = path, lines, page
        self.level = "## " if page else "# "
        self.headings = [(i, line[len(self.level):].strip()) for i, line in enumerate(lines) if line.startswith(self.level)]
        self.modules = []
        for i, heading in self.headings:
            folders = folders_of(heading)
            path_ = "%s/%s.md" % (FOLDER, module_slug(folders[0])) if page and folders else path
            self.modules.append(Module(heading, path_, self, i))
        self.entries = []
        for i, line in enumerate(lines):
            if not ENTRY.match(line):
                continue
            m = ANCHOR.match(line)
            rest = line[m.end():] if m else line[line.index("**") + 2:]
            # The bold title may run over several lines.
            title, j = rest, i
            while "**" not in title and j + 1 < len(lines) and lines[j + 1].startswith("  "):
                j += 1
                title += " " + lines[j].strip()
            title = title.split("**", 1)[0].strip()
            self.entries.append(Entry(self, i, title, m.group(1) if m else None))

    def module_at(self, line):
        found = None
        for module in self.modules:
            if module.heading_line <= line:
                found = module
        return found

    def name(self, line):
        """Where a line of the source is: the file it is in (or will be in,
        for the page)."""
        return self.path

    def line_number(self, line):
        return line + 1


def tracked_files(root):
    """The repository's files (git's list; every file outside build folders
    when the tree is no repository)."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             check=True, capture_output=True).stdout
        names = [name for name in out.decode().split("\0") if name]
        return [n for n in names if os.path.isfile(os.path.join(root, n))]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            names += [os.path.relpath(os.path.join(folder, f), root) for f in files]
        return names


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")


def write(path, lines):
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def module_files(root):
    folder = os.path.join(root, FOLDER)
    if not os.path.isdir(folder):
        return []
    names = []
    for dirpath, dirs, files in os.walk(folder):
        dirs.sort()
        for f in sorted(files):
            name = os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/")
            if name.endswith(".md") and name != README:
                names.append(name)
    return names


def load(root):
    """The sources of the decisions, and whether they are the former page."""
    files = module_files(root)
    if os.path.exists(os.path.join(root, PAGE)) and not files:
        return [Source(PAGE, read(os.path.join(root, PAGE)), page=True)], True
    return [Source(name, read(os.path.join(root, name))) for name in files], False


def check_module_file(source, problems):
    """The shape of one module file: its heading first and alone, its name
    after its first folder, and no merge leftovers."""
    lines, path = source.lines, source.path
    first = next((i for i, line in enumerate(lines) if line.strip()), None)
    if not source.headings:
        problems.append("%s:1: no module heading; the file starts with \"# Title (`Folder`)\"" % path)
    elif first != source.headings[0][0]:
        problems.append("%s:%d: text before the module heading; the heading is the file's first line" % (path, first + 1))
    for i, heading in source.headings[1:]:
        problems.append("%s:%d: a second module heading (\"%s\", first at line %d); one module per file"
                        % (path, i + 1, heading, source.headings[0][0] + 1))
    for i, line in enumerate(lines):
        if line.startswith("## "):
            problems.append("%s:%d: a section heading inside a module file; each module has a file of its own" % (path, i + 1))
    if source.headings:
        folders = source.modules[0].folders
        if not folders:
            problems.append("%s:%d: the heading names no folder; it ends with (`Folder`) or (`Folder`, `Folder`)"
                            % (path, source.headings[0][0] + 1))
        elif os.path.dirname(path) != FOLDER or os.path.basename(path) != module_slug(folders[0]) + ".md":
            problems.append("%s: named after the heading's first folder, the file is %s/%s.md"
                            % (path, FOLDER, module_slug(folders[0])))
    starts, seen = {}, {}
    for i, line in enumerate(lines):
        if CONFLICT.match(line):
            problems.append("%s:%d: merge conflict marker" % (path, i + 1))
        text = line.strip()
        if not text or ENTRY.match(line) or line.startswith("#"):
            starts = {}
        elif len(text) >= ALIKE and not re.match(r"^(- |\||#|`|\")", text):
            start = text[:ALIKE]
            if start in starts:
                problems.append("%s:%d: line begins like line %d of this entry (two versions of one line; if not, wrap "
                                "the entry anew)" % (path, i + 1, starts[start] + 1))
            else:
                starts[start] = i
        if len(text) >= REPEATED:
            if text in seen:
                problems.append("%s:%d: line repeats line %d" % (path, i + 1, seen[text] + 1))
            else:
                seen[text] = i


def cites(root, files):
    """Every cite in the repository's files but those that describe the
    form: (file, line, cited file or None for the page's form, id)."""
    found = []
    for name in files:
        if name in DESCRIBING or name in (PAGE, OLD_INDEX):
            continue
        try:
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        if "decisions" not in text or "\0" in text:
            continue
        for n, line in enumerate(text.split("\n"), 1):
            for m in CITATION.finditer(line):
                found.append((name, n, "%s/%s.md" % (FOLDER, m.group(1)), m.group(2)))
            for m in PAGE_CITATION.finditer(line):
                found.append((name, n, None, m.group(1)))
    return found


def check(root, sources, legacy):
    problems = []
    modules = [m for s in sources for m in s.modules]
    entries = [e for s in sources for e in s.entries]
    if not legacy:
        for s in sources:
            check_module_file(s, problems)
        if os.path.exists(os.path.join(root, PAGE)):
            problems.append("%s: the former single page is back beside %s/; python3 scripts/decisions-split.py moves "
                            "its entries into the module files" % (PAGE, FOLDER))
        if os.path.exists(os.path.join(root, OLD_INDEX)):
            problems.append("%s: the index is generated (python3 scripts/decisions-index.py --print), not committed; "
                            "remove the file" % OLD_INDEX)
    else:
        for i, line in enumerate(sources[0].lines):
            if CONFLICT.match(line):
                problems.append("%s:%d: merge conflict marker" % (PAGE, i + 1))
    readme = os.path.join(root, README)
    if os.path.exists(readme):
        fence = False
        for i, line in enumerate(read(readme)):
            if line.startswith("```"):
                fence = not fence
            elif not fence and ENTRY.match(line):
                problems.append("%s:%d: a decision outside a module file; it goes into its module's file" % (README, i + 1))

    by_folder = {}
    for m in modules:
        for folder in m.folders:
            key = folder.strip("/")
            if key in by_folder and by_folder[key].path != m.path:
                problems.append("%s: names the folder %s, which %s names too; a folder's decisions stand in one file"
                                % (m.path, folder, by_folder[key].path))
            by_folder.setdefault(key, m)
    paths = {}
    for m in modules:
        if m.path in paths and legacy:
            problems.append("%s:%d: heading \"%s\" would share %s with heading \"%s\""
                            % (PAGE, m.heading_line + 1, m.heading, m.path, paths[m.path].heading))
        paths.setdefault(m.path, m)

    titles, ids = {}, {}
    for e in entries:
        if e.module is None:
            problems.append("%s: decision \"%s\" before the module heading; keep it under its module's heading"
                            % (e.where(), e.title))
        if e.title in titles:
            problems.append("%s: decision \"%s\" also at %s; keep one copy, in its module's file"
                            % (e.where(), e.title, titles[e.title].where()))
        else:
            titles[e.title] = e
        if e.ident is None:
            problems.append("%s: decision \"%s\" has no id; run python3 scripts/decisions-index.py" % (e.where(), e.title))
            continue
        if not ID_FORM.match(e.ident):
            problems.append("%s: id \"%s\" is not lower-case words joined by hyphens" % (e.where(), e.ident))
        if e.ident in ids:
            problems.append("%s: id \"%s\" also at %s; ids are unique across the files (a merge that kept two "
                            "versions of one entry, or two new entries whose titles begin alike: give one a new id "
                            "and its cites with it)" % (e.where(), e.ident, ids[e.ident].where()))
        else:
            ids[e.ident] = e

    for name, n, cited, ident in cites(root, tracked_files(root)):
        target = ids.get(ident)
        if cited is None:
            if target is None:
                problems.append("%s:%d: cites decision \"%s\", which no decision holds as its id" % (name, n, ident))
            elif not legacy:
                problems.append("%s:%d: cites the former page (decisions.md#%s); the decision is %s#%s"
                                % (name, n, ident, target.module.path, ident))
        elif target is None:
            problems.append("%s:%d: cites decision \"%s\", which %s does not hold (no module file does)"
                            % (name, n, ident, cited))
        elif target.module is not None and target.module.path != cited:
            problems.append("%s:%d: cites decision \"%s\" in %s; it is in %s" % (name, n, ident, cited, target.module.path))
    return problems


def index(sources, base):
    """The index: the modules by folder, then every decision by title. Links
    are relative to the folder `base` (relative to the repository)."""
    def link(path):
        return os.path.relpath(path, base).replace(os.sep, "/") if base else path

    modules = [m for s in sources for m in s.modules]
    out = [
        "# Decisions index",
        "",
        "Generated by `scripts/decisions-index.py` from the module files of `%s/`;" % FOLDER,
        "not committed (`python3 scripts/decisions-index.py --print` writes it anew).",
        "",
        "## Modules by folder",
        "",
    ]
    rows = sorted(((f.strip("/"), m) for m in modules for f in m.folders), key=lambda r: (r[0].lower(), r[1].path))
    for folder, m in rows:
        count = sum(1 for e in m.source.entries if e.module is m)
        out.append("- `%s`: [%s](%s), %d decision%s" % (folder, m.title, link(m.path), count, "" if count == 1 else "s"))
    out += ["", "## Decisions by title", ""]
    entries = [e for s in sources for e in s.entries]
    for e in sorted(entries, key=lambda e: (re.sub(r"[^a-z0-9 ]", "", e.title.lower()), e.ident or "")):
        m = e.module
        path = m.path if m else e.source.path
        where = ", ".join("`%s`" % f for f in m.folders) if m else path
        out.append("- [%s](%s#%s) `%s`: %s" % (e.title, link(path), e.ident or "", e.ident or "(no id)", where))
    return out + [""]


def give_ids(sources, root):
    """Gives every entry without an id one, made from its title; answers the
    number given."""
    used = set(e.ident for s in sources for e in s.entries if e.ident)
    given = 0
    for s in sources:
        changed = False
        for e in s.entries:
            if e.ident is None:
                ident = title_slug(e.title, used)
                s.lines[e.line] = s.lines[e.line].replace("- **", '- <a id="%s"></a>**' % ident, 1)
                e.ident = ident
                changed = True
                given += 1
        if changed:
            write(os.path.join(root, s.path), s.lines)
    return given


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="change nothing in the tree; fail when out of step")
    parser.add_argument("--print", action="store_true", help="write the index to standard output")
    parser.add_argument("--out", help="write the index into this file")
    parser.add_argument("--root", help="the repository (default: the one holding this script)")
    args = parser.parse_args()
    root = os.path.abspath(args.root) if args.root else ROOT

    sources, legacy = load(root)
    problems = []
    if args.check:
        problems = check(root, sources, legacy)
    elif not args.print and not args.out:
        given = give_ids(sources, root)
        if given:
            print("decisions-index: %d id%s given" % (given, "" if given == 1 else "s"))
    if args.out:
        out = os.path.abspath(args.out)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "w", encoding="utf-8") as f:
            f.write("\n".join(index(sources, os.path.relpath(os.path.dirname(out), root))))
    if args.print:
        sys.stdout.write("\n".join(index(sources, None)))

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
