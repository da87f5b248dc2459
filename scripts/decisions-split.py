#!/usr/bin/env python3
"""Moves the former single page docs/decisions.md into one file per module.

    python3 scripts/decisions-split.py

Each "## " module heading of the page becomes docs/decisions/<slug>.md
(named after the heading's first folder), whose first line is the heading as
"# " and whose rest is the module's section of the page, its entries in
their order and byte for byte. An entry without an id gets one first, as
scripts/decisions-index.py gives it. Then every cite of the page's form
("docs/decisions.md#id") in the repository's files, the module files
included, becomes a cite of the id's module file, and every other mention
of the page names the module file it means: the module, folder or decision
named after it (`docs/decisions.md, "Crash reports"`), else the module of
the folder the mention is in, else the folder docs/decisions/. Last the page
and its committed index docs/decisions-index.md are removed.

The script can run again on any later tree: with the page gone it only
rewrites what still names it. Run on a tree that holds both the page and
module files (the merge of the branch that split the page into a later
main, the page taken as main has it), the page is the newer text: each of
its modules' files is written anew from it, a decision only the module file
holds kept after the page's. Commit the result as it stands (`git add -A`).
"""

import argparse
import importlib.util
import os
import re
import sys

# The index script is loaded as a module; no compiled copy beside it.
sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("decisions_index", os.path.join(here, "decisions-index.py"))
di = importlib.util.module_from_spec(spec)
spec.loader.exec_module(di)

MENTION = re.compile(r"(?<![\w.-])(?:docs/)?decisions\.md(?:(#[A-Za-z0-9_-]+)|(?![\w#-]))")


def split_page(root, page):
    """The module files the page's sections make: {path: lines}."""
    lines = page.lines
    files = {}
    for n, module in enumerate(page.modules):
        end = page.modules[n + 1].heading_line if n + 1 < len(page.modules) else len(lines)
        section = lines[module.heading_line + 1:end]
        while section and section[-1] == "":
            section.pop()
        if not module.folders:
            raise SystemExit("decisions-split: %s:%d: heading \"%s\" names no folder; nothing changed"
                             % (di.PAGE, module.heading_line + 1, module.heading))
        if module.path in files:
            raise SystemExit("decisions-split: two headings make %s; nothing changed" % module.path)
        files[module.path] = ["# " + module.heading] + section + [""]
    return files


def entry_blocks(lines, level):
    """Each entry's lines, from its first line to the next entry, heading or
    blank line: what must arrive unchanged."""
    blocks, current = [], None
    for line in lines:
        if di.ENTRY.match(line):
            current = [line]
            blocks.append(current)
        elif line.startswith(level) or line == "":
            current = None
        elif current is not None:
            current.append(line)
    return blocks


def plural(n):
    return "" if n == 1 else "s"


def without_cites(block):
    """An entry's lines with every cite's file left out: the page's form and
    a module file's compare alike."""
    return [re.sub(r"(?:docs/decisions/[A-Za-z0-9_.-]+|(?<![\w.-])(?:docs/)?decisions)\.md#", "#", line) for line in block]


def labels(sources):
    """What a mention of the page may name after it, longest first: a
    decision's title (its file and id), a heading, a module's title or
    folder (its file)."""
    out = []
    for s in sources:
        for e in s.entries:
            if e.module is not None and e.ident:
                title = e.title.rstrip(".")
                out.append((norm(title), "%s#%s" % (e.module.path, e.ident), 0))
        for m in s.modules:
            out.append((norm(m.heading), m.path, 1))
            out.append((norm(m.title), m.path, 1))
            for f in m.folders:
                out.append((norm(f.strip("/")), m.path, 1))
    # Longer labels first; a module before a decision of the same title.
    out.sort(key=lambda l: (-len(l[0]), -l[2]))
    return out


def norm(text):
    return re.sub(r"\s+", " ", text.replace("`", "")).strip().lower()


def named_after(text, label_list):
    """The file a mention means from the words after it."""
    m = re.match(r"[,:]?\s*(?:under\s+)?\(?\s*(\"?)", text)
    rest, quoted = text[m.end():], m.group(1)
    # A wrapped name: the next line's comment leader is no part of it.
    rest = re.sub(r"\n\s*(?://|#|\*)?\s*", " ", rest[:200])
    rest_n = norm(rest)
    for label, target, _ in label_list:
        if not label or not rest_n.startswith(label):
            continue
        after = rest_n[len(label):len(label) + 2]
        if quoted:
            if after[:1] == '"' or after[:2] == '."':
                return target
        elif after[:1] in ("", ")", ".", ",", ":", ";", " ", '"'):
            return target
    return None


def by_folder(name, sources):
    """The module file of the deepest module folder holding the file `name`."""
    best, depth = None, -1
    for s in sources:
        for m in s.modules:
            for f in m.folders:
                f = f.strip("/")
                if (name == f or name.startswith(f + "/")) and len(f) > depth:
                    best, depth = m.path, len(f)
    return best


def rewrite(text, name, ids, label_list, sources):
    """The file's text with every mention of the page made a mention of its
    module file; answers the text and the numbers of cites and mentions."""
    counts = [0, 0]

    def replace(m):
        ident = m.group(1)
        if ident:
            target = ids.get(ident[1:])
            if target is None:
                return m.group(0)  # the check names it
            counts[0] += 1
            return "%s%s" % (target, ident)
        counts[1] += 1
        target = named_after(text[m.end():], label_list) or by_folder(name, sources)
        return target or di.FOLDER + "/"

    return MENTION.sub(replace, text), counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", help="the repository (default: the one holding this script)")
    args = parser.parse_args()
    root = os.path.abspath(args.root) if args.root else di.ROOT
    page_path = os.path.join(root, di.PAGE)

    existing = [di.Source(n, di.read(os.path.join(root, n))) for n in di.module_files(root)]
    if os.path.exists(page_path):
        page = di.Source(di.PAGE, di.read(page_path), page=True)
        for e in page.entries:
            if e.module is None:
                raise SystemExit("decisions-split: %s:%d: decision \"%s\" before the first module heading; nothing changed"
                                 % (di.PAGE, e.line + 1, e.title))
        # New entries get their ids as the index script gives them, unique
        # beside the module files' ids too.
        used = set(e.ident for s in existing + [page] for e in s.entries if e.ident)
        for e in page.entries:
            if e.ident is None:
                e.ident = di.title_slug(e.title, used)
                page.lines[e.line] = page.lines[e.line].replace("- **", '- <a id="%s"></a>**' % e.ident, 1)
        page = di.Source(di.PAGE, page.lines, page=True)
        files = split_page(root, page)

        # The entries must arrive unchanged and in their order.
        before = entry_blocks(page.lines, "## ")
        after = []
        for path in files:
            after += entry_blocks(files[path], "# ")
        if before != after:
            raise SystemExit("decisions-split: the module files would not hold the page's entries unchanged; nothing changed")

        # A module file already there (a merge of a branch made before the
        # split) is written anew from the page, its decisions the page does
        # not hold kept after the page's: nothing is lost.
        page_ids = set(e.ident for e in page.entries)
        page_titles = set(e.title for e in page.entries)
        page_blocks = dict((e.ident, block) for block, e in zip(before, page.entries))
        kept = renewed = 0
        for source in existing:
            if source.path not in files:
                continue
            for block, e in zip(entry_blocks(source.lines, "# "), source.entries):
                if e.ident not in page_ids and e.title not in page_titles:
                    files[source.path][-1:] = block + [""]
                    kept += 1
                elif e.ident in page_blocks and without_cites(page_blocks[e.ident]) != without_cites(block):
                    renewed += 1
        if kept:
            print("decisions-split: %d decision%s only the module files held kept after the page's" % (kept, plural(kept)))
        if renewed:
            print("decisions-split: %d decision%s the module files held differently written as the page has them"
                  % (renewed, plural(renewed)))

        os.makedirs(os.path.join(root, di.FOLDER), exist_ok=True)
        for path, lines in files.items():
            full = os.path.join(root, path)
            if not os.path.exists(full) or di.read(full) != lines:
                di.write(full, lines)
        os.remove(page_path)
        print("decisions-split: %d decisions of %s moved into %d module files" % (len(page.entries), di.PAGE, len(files)))

    index_path = os.path.join(root, di.OLD_INDEX)
    if os.path.exists(index_path):
        os.remove(index_path)
        print("decisions-split: %s removed (the index is generated: scripts/decisions-index.py --print)" % di.OLD_INDEX)

    sources = [di.Source(n, di.read(os.path.join(root, n))) for n in di.module_files(root)]
    ids = {}
    for s in sources:
        for e in s.entries:
            if e.ident and e.module is not None:
                ids.setdefault(e.ident, e.module.path)
    label_list = labels(sources)
    cites = mentions = changed = 0
    for name in di.tracked_files(root):
        if name in di.DESCRIBING or name in (di.PAGE, di.OLD_INDEX):
            continue
        full = os.path.join(root, name)
        try:
            with open(full, "rb") as f:
                data = f.read()
        except OSError:
            continue
        if b"decisions.md" not in data or b"\0" in data:
            continue
        text = data.decode("utf-8", errors="surrogateescape")
        new, counts = rewrite(text, name, ids, label_list, sources)
        if new != text:
            with open(full, "wb") as f:
                f.write(new.encode("utf-8", errors="surrogateescape"))
            changed += 1
        cites += counts[0]
        mentions += counts[1]
    print("decisions-split: %d cites and %d other mentions of %s rewritten in %d files" % (cites, mentions, di.PAGE, changed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
