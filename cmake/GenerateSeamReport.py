#!/usr/bin/env python3
# Writes the player's table of seams (Runtime/Utilities/Seam.h): one record per
# VELTO_SEAM declaration outside tests, with what it waits for, whether the
# seam check expects it at its null default in the player (its modules are
# unbuilt or on the check's list of promises not kept, or only tests fill it)
# and a query of its state. The player's seam report reads it.
#
#   GenerateSeamReport.py <checkout> --headers      the headers that declare seams
#   GenerateSeamReport.py <checkout> <output.cpp>   the table
import os
import re
import subprocess
import sys

root = sys.argv[1]
declaration = re.compile(r'^\s*(VELTO_SEAM(?:_FILLED|_DEFAULT|_SHARED|_SHARED_DEFAULT|_OPTIONAL)?)\(\s*([\w:]+)\s*,\s*(\w+)\s*,\s*"([^"]*)"\s*\)', re.M)


def skipped(path):
    return ("/Tests/" in path or path.startswith(("Tests/", "Benchmarks/", "Tools/", "build")) or "/Fuzz/" in path
            or path == "Runtime/Utilities/Seam.h")


try:
    files = subprocess.check_output(["git", "-C", root, "ls-files", "-co", "--exclude-standard", "*.h"], text=True,
                                    stderr=subprocess.DEVNULL).split()
except (subprocess.CalledProcessError, OSError):
    files = [os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs if f.endswith(".h")]
headers = []
for f in sorted(files):
    if skipped(f) or not os.path.isfile(os.path.join(root, f)):
        continue
    with open(os.path.join(root, f), errors="replace") as handle:
        if "VELTO_SEAM" in handle.read():
            headers.append(f)
if sys.argv[2] == "--headers":
    print(";".join(headers))
    sys.exit(0)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def namespaces_at(text, index):
    # The namespaces open at index (named ones; anonymous ones have no name).
    stack = []
    depth = 0
    for m in re.finditer(r"\bnamespace\s+([\w:]*)\s*\{|\{|\}", text[:index]):
        if m.group(0).startswith("namespace"):
            depth += 1
            stack.append((m.group(1), depth))
        elif m.group(0) == "{":
            depth += 1
        else:
            if stack and stack[-1][1] == depth:
                stack.pop()
            depth -= 1
    return [name for name, _ in stack if name]


# The check's lists: unbuilt modules and promises not kept.
with open(os.path.join(root, "scripts", "check-seams.sh")) as handle:
    check = handle.read()
unbuilt = set(re.findall(r'^\s*"(Velto\w+)":', check[check.index("unbuilt = {"):check.index("}", check.index("unbuilt = {"))], re.M))
pending_text = check[check.index("unkept = {"):check.index("}", check.index("unkept = {"))]
pending = set(re.findall(r'\("(\w+)", "(\w+)"\)', pending_text))

records = []
for header in headers:
    with open(os.path.join(root, header), errors="replace") as handle:
        text = strip_comments(handle.read())
    for m in declaration.finditer(text):
        macro, type_name, getter, waits = m.groups()
        qualified = "::".join(namespaces_at(text, m.start()) + [type_name])
        short = type_name.split("::")[-1]
        names = waits.split()
        expected = waits == "(tests)" or (bool(names) and all(n in unbuilt or (short, n) in pending for n in names))
        # A default of the module's own (or filled by its getter) is work,
        # not a null default.
        own_default = macro in ("VELTO_SEAM_DEFAULT", "VELTO_SEAM_SHARED_DEFAULT", "VELTO_SEAM_FILLED")
        records.append((qualified, short, waits, expected, own_default, header))

out = ["// Written by cmake/GenerateSeamReport.py: every seam the player links, with",
       "// what it waits for and a query of its state.",
       "#include \"Shell/Player/SeamReport.h\"", "", "#include <cstring>", ""]
out += [f'#include "{h}"' for h in headers]
out += ["", "namespace", "{",
        "template <class T> bool AtNullDefault()",
        "{",
        "    if constexpr (Seam<T>::kHasDefault)",
        "        return false;",
        "    else if constexpr (Seam<T>::kIsInterface || Seam<T>::kIsShared)",
        "        return !Seam<T>::IsInstalled();",
        "    else",
        "    {",
        "        // A table at its null default holds nothing but zeros.",
        "        const T& table = Seam<T>::Get();",
        "        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&table);",
        "        for (size_t i = 0; i < sizeof(T); ++i)",
        "            if (bytes[i] != 0)",
        "                return false;",
        "        return true;",
        "    }",
        "}",
        "} // namespace", "",
        "const SeamReportRecord* GetSeamReportRecords(size_t* count)",
        "{",
        "    static const SeamReportRecord kRecords[] = {"]
for qualified, short, waits, expected, own_default, header in records:
    query = "nullptr" if own_default else f"&AtNullDefault<::{qualified}>"
    out.append(f'        {{"{short}", "{waits}", "{header}", {"true" if expected else "false"}, {query}}},')
out += ["    };", "    *count = sizeof(kRecords) / sizeof(kRecords[0]);", "    return kRecords;", "}", ""]
text = "\n".join(out)
target = sys.argv[2]
if not os.path.exists(target) or open(target).read() != text:
    with open(target, "w") as handle:
        handle.write(text)
