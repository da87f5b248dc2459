#!/usr/bin/env bash
# Checks the seams (Runtime/Utilities/Seam.h):
#   - a seam's VELTO_SEAM declaration says what fills it: "" (an installer
#     outside tests and outside its own files, its header and the .cpp of the
#     same name), "(tests)" (its null default is the real work and only tests
#     put doubles in: some test overrides it and nothing else installs it) or
#     the modules that fill it in the player, by descriptor name
#     (velto_module_group), separated by spaces. A named module that a
#     descriptor declares lists the seam in its SEAMS, is composed into the
#     player (STARTUP; an app module, by the app's assembly list in
#     App/Assemblies depending on it and including its header) and installs
#     the seam in its own sources outside tests;
#     a name no descriptor declares is on the check's list of unbuilt modules;
#   - an installer is a Seam<T>::Install call or, for a table, an entry
#     stored through the getter or through a mutable reference bound to it (a
#     caller that binds one to call installs nothing; storing null neither);
#   - the promises not kept yet (the list below) are named on every run;
#     keeping one, or breaking one not on the list, fails;
#   - a test (a file under a Tests/ folder) changes a seam only through
#     Seam<T>::ScopedOverride: no Install, no write through the getter, no
#     mutable reference bound to it, no saved copy put back;
#   - a table of null function pointers with a getter is declared with
#     VELTO_SEAM;
#   - no seam comes in another shape: an interface (a class with virtual
#     functions) or a table of function pointers declared in a header with a
#     free getter answering it (`T& GetX()`, `T* GetX()`) or a free
#     installer taking it (`void SetX(T*)`, `InstallX(T*)`) is declared with
#     VELTO_SEAM (a declaration whose comment above says "Not a seam" and
#     why is left alone);
#   - no seam is hand-rolled around a function pointer: a header's free or
#     static installer (`void SetX(F)`, `InstallX(F)`) taking a function
#     pointer (an alias of one, or one spelled out) is a seam to declare
#     with VELTO_SEAM (a table of that one entry); an object's own setter
#     (a non-static member) is left alone, and so is a declaration whose
#     comment above says "Not a seam" and why;
#   - a test neither resets such an installer by hand (`SetX(nullptr)`) nor
#     puts a saved copy back through its guard (`guard.Install(saved)`): the
#     guard restores what it saved when its scope ends;
#   - each seam a module descriptor lists (velto_module_group SEAMS) is
#     declared outside the module's folders and named by the module's sources.
# Prints each violation with its file and line; exits 1 when there is one.
# With a directory argument, checks that tree instead of this repository.
# CHECK_SEAMS_TABLE=1 also prints every seam with what fills it.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
# Another tree than this repository is not held to its list of promises not
# kept.
if [ "$(cd "$root" && pwd -P)" != "$(cd "$(dirname "$0")/.." && pwd -P)" ]; then
    export CHECK_SEAMS_OTHER_TREE=1
fi
cd "$root"
exec python3 - "$root" <<'PY'
import os
import re
import subprocess
import sys

root = sys.argv[1]
try:
    files = subprocess.check_output(["git", "-C", root, "ls-files", "-co", "--exclude-standard", "*.h", "*.cpp"], text=True).split()
except subprocess.CalledProcessError:
    files = [os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs if f.endswith((".h", ".cpp"))]
files = [f for f in files if not f.startswith("build") and os.path.isfile(os.path.join(root, f))]


def strip_comments(text):
    # Keeps line numbers: comments become blanks, strings stay.
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"' and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


sources = {}
for f in files:
    with open(os.path.join(root, f), errors="replace") as handle:
        sources[f] = strip_comments(handle.read())

declaration = re.compile(r'^\s*VELTO_SEAM(?:_FILLED|_DEFAULT|_SHARED|_SHARED_DEFAULT|_OPTIONAL)?\(\s*([\w:]+)\s*,\s*(\w+)\s*,\s*"([^"]*)"\s*\)', re.M)
seams = []
for f, text in sources.items():
    if f in ("Runtime/Utilities/Seam.h", "Runtime/Utilities/Tests/SeamTests.cpp"):
        continue
    for m in declaration.finditer(text):
        seams.append((m.group(1), m.group(2), m.group(3), f, text.count("\n", 0, m.start()) + 1))


def is_test(path):
    return "/Tests/" in path or path.startswith("Tests/")


def own_files(header):
    stem = os.path.splitext(header)[0]
    return {header, stem + ".cpp"}


def line_of(text, index):
    return text.count("\n", 0, index) + 1


# The module descriptors (velto_module_group, cmake/Velto.cmake): each
# module's folders, the seams it lists (SEAMS) and whether the player's
# composition runs its start-up (STARTUP or INTERNAL_CALLS).
try:
    descriptors = subprocess.check_output(["git", "-C", root, "ls-files", "-co", "--exclude-standard", "CMakeLists.txt", "*/CMakeLists.txt"],
                                          text=True).split()
except subprocess.CalledProcessError:
    descriptors = [os.path.relpath(os.path.join(d, "CMakeLists.txt"), root) for d, _, fs in os.walk(root) if "CMakeLists.txt" in fs]
descriptors = [f for f in descriptors if not f.startswith("build") and os.path.isfile(os.path.join(root, f))]
keywords = {"FOLDERS", "DEPENDS", "PRIVATE_DEPENDS", "TEST_DEPENDS", "STARTUP", "INTERNAL_CALLS", "SEAMS", "BENCHMARKS"}
modules = {}
for descriptor in sorted(descriptors):
    with open(os.path.join(root, descriptor), errors="replace") as handle:
        # Comments out (they may hold parentheses), line numbers kept.
        text = re.sub(r"#[^\n]*", " ", handle.read())
    for call in re.finditer(r"velto_module_group\(\s*(\w+)([^)]*)\)", text):
        words = call.group(2).split()
        lists = {}
        key = None
        for word in words:
            if word in keywords:
                key = word
                lists.setdefault(key, [])
            elif key:
                lists[key].append(word)
        modules[call.group(1)] = {"descriptor": descriptor, "line": line_of(text, call.start()), "lists": lists,
                                  "folders": lists.get("FOLDERS", []), "composed": "STARTUP" in lists or "INTERNAL_CALLS" in lists}


def in_folders(path, folders):
    return os.path.dirname(path) in folders


# The app's modules have no start-up of their own: the app's assembly list
# (the module of the App/Assemblies folder) registers their classes, and each
# installs its answers from its class registration. A module that list
# depends on and whose header its sources include is composed into the
# player as a module with a STARTUP is.
include_line = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
for assemblies in [m for m in modules.values() if "App/Assemblies" in m["folders"]]:
    included = {os.path.dirname(path) for f, text in sources.items() if in_folders(f, assemblies["folders"]) and not is_test(f)
                for path in include_line.findall(text)}
    for name in assemblies["lists"].get("DEPENDS", []):
        module = modules.get(name)
        if module is not None and not module["composed"] and included & set(module["folders"]):
            module["composed"] = True


# Modules that a seam may wait for although no descriptor builds them: the
# seam's null default stands for a module this project does not build. A
# module that lands takes its name off this list; from then on the check holds
# it to its seams.
unbuilt = {
    "VeltoOcclusion": "occlusion culling (no occlusion data is made or read)",
    "VeltoVRDevice": "a virtual-reality device",
    "VeltoCrunch": "a crunch texture decoder library",
    "VeltoAdvertising": "the advertising identifier framework",
    "VeltoJoints": "joint components",
    "VeltoManagedTls": "the class library's secure sockets",
    "VeltoAppSettingsPanel": "the first editor's settings panel behaviour (no component of the app is named for it)",
}

# Promises not kept yet: seams whose module is built but does not fill them
# in the player (the seam, the module). The check names each on every run and
# fails when one is kept (take it off) or when a seam not on the list waits for
# a built module that does not fill it. The list only shrinks.
unkept = {
    # The device base keeps no constant-buffer registry: the OpenGL ES device
    # registers its uniform blocks from each linked program, and the Metal
    # device, which takes the serialized buffers, is not in this player.
    ("ConstantBufferServices", "VeltoGfxDevice"),
    # Autorelease pools are the Metal host's; this player draws with OpenGL ES.
    ("GfxDeviceWorkerServices", "VeltoGfxMetal"),
    # No lighting data object is built and the lightmap settings keep no
    # reference to one.
    ("LightingDataServices", "VeltoGI"),
    # Scenes record 0 and nothing makes a scene's own 3D physics scene yet, so
    # the query would name a handle the physics module may not hold.
    ("ScenePhysicsHandleServices", "VeltoLoading"),
    # No sorting-group component is built.
    ("SortingGroupLookupServices", "VeltoSpriteRenderer"),
    # No outline generator for tiled or sliced sprites is built.
    ("SpriteTilingOutlineServices", "VeltoSprites"),
    # Needs two frame-value queries no device offers.
    ("XRFrameValueServices", "VeltoGfxDevice"),
}

# What a seam's declaration says of its null default ("waits"): "" (an
# installer outside tests fills it), "(tests)" (only tests fill it; the null
# default is the real work) or the modules, by descriptor name, that fill it
# in the player, separated by spaces.
errors = []
report = []
kept_back = set()
for type_name, getter, waits, header, line in seams:
    short = type_name.split("::")[-1]
    seam_type = r"Seam<\s*(?:[\w:]*::)?" + short + r"\s*>"
    body = re.search(r"(?:class|struct)\s+" + short + r"\b[^;{]*\{(.*?)^\};", sources[header], re.S | re.M)
    interface = body is not None and "virtual" in body.group(1)
    install_call = re.compile(seam_type + r"::Install\s*\(")
    # An entry stored through the getter (a table several modules fill entry
    # by entry), or through a mutable reference bound to the getter.
    entry_store = re.compile(r"(?:\b" + getter + r"\(\)|" + seam_type + r"::Get\(\))\s*(?:\.\s*\w+\s*(?:\[[^\]]*\]\s*)*)?=(?!=)")
    bound = re.compile(r"(?<!const )\b(?:auto|(?:[\w:]*::)?" + short + r")\s*&\s*(\w+)\s*=\s*(?:" + getter + r"\(\)|" + seam_type + r"::Get\(\))")

    def installs_in(text):
        # Where the text installs the seam. An interface seam changes only
        # through Install; a table also by storing an entry. A reference bound
        # to the getter counts only when an entry is stored through it (a
        # caller binds one to call).
        hits = [m.start() for m in install_call.finditer(text)]
        if interface:
            return hits
        # Storing null (a shut-down's reset) installs nothing.
        hits += [m.start() for m in entry_store.finditer(text) if not re.match(r"\s*(?:nullptr|\{\s*\})\s*;", text[m.end():])]
        for m in bound.finditer(text):
            if re.search(r"\b" + m.group(1) + r"\s*(?:\.|->)\s*\w+\s*(?:\[[^\]]*\]\s*)*=(?!=)(?!\s*(?:nullptr|\{\s*\})\s*;)", text[m.end():]):
                hits.append(m.start())
        return hits

    installers = []
    overridden = False
    for f, text in sources.items():
        if short not in text and getter not in text:
            continue
        if is_test(f) and re.search(seam_type + r"::ScopedOverride", text):
            overridden = True
        hits = installs_in(text)
        changed_in_test = [m.start() for m in install_call.finditer(text)] + [m.start() for m in entry_store.finditer(text)] + \
            [m.start() for m in bound.finditer(text)] if is_test(f) else []
        if is_test(f):
            for hit in sorted(changed_in_test if not interface else [m.start() for m in install_call.finditer(text)]):
                errors.append(f"{f}:{line_of(text, hit)}: a test changes the seam {short} without Seam<{short}>::ScopedOverride")
        elif hits and f not in own_files(header) and "/Fuzz/" not in f and not f.startswith("Benchmarks/"):
            installers.append(f)
    where = f"{header}:{line}"
    if waits == "(tests)":
        if not overridden:
            errors.append(f"{where}: the seam {short} is declared for tests but no test overrides it: remove the seam and call directly")
        if installers:
            errors.append(f"{where}: the seam {short} is marked for tests only but {installers[0]} installs it: name the module that does")
        report.append((short, header, waits, "tests only"))
        continue
    if not waits:
        if not installers:
            errors.append(f"{where}: the seam {short} is installed only by its own files: name the module it waits for in its "
                          "VELTO_SEAM declaration, mark it for tests, or remove the seam and call directly")
        report.append((short, header, waits, "installed by " + (", ".join(sorted(installers)) if installers else "nothing")))
        continue
    names = waits.split()
    states = []
    reported = len(errors)
    for name in names:
        if not re.fullmatch(r"Velto\w+", name):
            errors.append(f"{where}: the seam {short} waits for \"{waits}\": name the modules by their descriptor names (velto_module_group)")
            states.append("unresolved")
            break
        module = modules.get(name)
        if module is None:
            if name not in unbuilt:
                errors.append(f"{where}: the seam {short} waits for {name}, which no descriptor declares and no module is known to be unbuilt")
                states.append("unresolved")
            else:
                states.append(f"{name} not built")
            continue
        at = f"{module['descriptor']}:{module['line']}"
        if name in unbuilt:
            errors.append(f"{at}: {name} is built: take it off the check's list of unbuilt modules")
        if short not in module["lists"].get("SEAMS", []):
            errors.append(f"{where}: the seam {short} waits for {name}, which is built and does not list it in its SEAMS ({at}): list it and install it at start-up"
                          + (f" (installed by {', '.join(sorted(installers))})" if installers else ""))
            states.append(f"{name} does not fill it")
            continue
        if not module["composed"]:
            errors.append(f"{where}: the seam {short} waits for {name}, whose start-up the player does not run: {at} names its STARTUP "
                          "(or the app's assembly list, App/Assemblies, depends on it and registers its classes)")
            states.append(f"{name} not in the player")
            continue
        filled = [f for f in installers if in_folders(f, module["folders"])]
        if not filled:
            errors.append(f"{where}: the seam {short} waits for {name}, which is built and lists it ({at}) but installs it nowhere outside tests")
            states.append(f"{name} does not fill it")
            continue
        states.append(f"filled by {name}")
    for name, state in zip(names, states):
        if (short, name) in unkept:
            if state.startswith("filled by"):
                errors.append(f"{where}: {name} fills the seam {short}: take ({short}, {name}) off the check's list of promises not kept")
            else:
                kept_back.add((short, name))
    # A listed promise reports as pending, not as a problem.
    errors[reported:] = [e for e in errors[reported:] if not any(f"seam {short} waits for {n}," in e for s_, n in unkept if s_ == short)]
    report.append((short, header, waits, "; ".join(states)))

# A table of null function pointers with a getter, not declared as a seam.
table = re.compile(r"^(?:struct|class) (\w+)\s*\n\{(.*?)^\};", re.S | re.M)
declared = {t.split("::")[-1] for t, *_ in seams}
for f, text in sources.items():
    if not f.endswith(".h") or is_test(f):
        continue
    for m in table.finditer(text):
        name = m.group(1)
        if name in declared or not re.search(r"\(\*\s*\w+(?:\[\w*\])?\)\s*\([^;{}]*\)\s*=\s*(?:nullptr|\{\})\s*;", m.group(2)):
            continue
        getter = re.search(r"^\s*" + name + r"\s*&\s*(Get\w+)\(\)\s*;", text, re.M)
        if getter:
            errors.append(f"{f}:{line_of(text, m.start())}: {name} (with {getter.group(1)}) is a seam: declare it with VELTO_SEAM")

# Seams in another shape: a header's interface or function-pointer table
# with a free getter answering it or a free installer taking it, not declared
# with VELTO_SEAM.
seam_type_body = re.compile(r"^(?:class|struct) (\w+)\b[^;{]*\n\{(.*?)^\};", re.S | re.M)
free_access = re.compile(
    r"^(?:(?:const )?(?:[\w:]+::)?(\w+)\s*[&*]\s*(Get\w+)\(\)|(?:void|[\w:]+\*) ((?:Set|Install)\w+)\((?:const )?(?:[\w:]+::)?(\w+)\s*\*\s*\w*\));",
    re.M)
exempt = re.compile(r"//\s*Not a seam\b")
setters = {}
for f, text in sources.items():
    if not f.endswith(".h") or is_test(f) or f == "Runtime/Utilities/Seam.h":
        continue
    # "interface" or "table" (members all function pointers).
    kinds = {}
    for m in seam_type_body.finditer(text):
        body = m.group(2)
        members = [x.strip() for x in re.sub(r"\{[^{}]*\}", ";", body).split(";") if x.strip() and not x.strip().startswith(("public:", "private:", "protected:"))]
        if "virtual" in body:
            kinds[m.group(1)] = "interface"
        elif members and all(re.search(r"\(\*\s*\w+\)\s*\(", x) for x in members):
            kinds[m.group(1)] = "table"
    if not kinds:
        continue
    raw = open(os.path.join(root, f), errors="replace").read().split("\n")
    installers = {m.group(4) for m in free_access.finditer(text) if m.group(3)}
    for m in free_access.finditer(text):
        type_name = m.group(1) or m.group(4)
        function = m.group(2) or m.group(3)
        if type_name not in kinds or type_name in declared:
            continue
        # A getter alone answers a seam only for a table it hands out to
        # change (an interface's getter alone is a singleton's).
        if m.group(2) and type_name not in installers and (kinds[type_name] != "table" or m.group(0).startswith("const ")):
            continue
        line = line_of(text, m.start())
        # The comment above the declaration's group of lines.
        above = line - 2
        while above >= 0 and raw[above].strip() and not raw[above].lstrip().startswith("//"):
            above -= 1
        comment = []
        while above >= 0 and raw[above].lstrip().startswith("//"):
            comment.append(raw[above])
            above -= 1
        if any(exempt.search(c) for c in comment):
            continue
        if m.group(3):
            setters[function] = type_name
        errors.append(f"{f}:{line}: {type_name} is a seam in another shape ({function}): declare it with VELTO_SEAM below its type and "
                      f"install it through Seam<{type_name}>::Install")

# Installers hand-rolled around a function pointer: `using F = R (*)(...);`
# or `typedef R (*F)(...);` and a free or static `void SetX(F)` /
# `InstallX(F)` (or one taking `R (*f)(...)` spelled out).
fp_alias = re.compile(r"^\s*(?:using\s+(\w+)\s*=\s*[^;=]*\(\s*\*\s*\)\s*\(|typedef\s[^;]*\(\s*\*\s*(\w+)\s*\)\s*\()", re.M)
fp_installer = re.compile(r"^([ \t]*)(static\s+)?(?:[\w:<>*&]+\s+)+((?:Set|Install)\w+)\(((?:[^;()]|\((?:[^;()]|\([^;()]*\))*\))+)\)\s*(?:noexcept\s*)?;", re.M)


def parameters(text):
    # Splits a parameter list at its top-level commas.
    out, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "," and depth == 0:
            out.append(text[start:i])
            start = i + 1
    out.append(text[start:])
    return [p.strip() for p in out]
for f, text in sources.items():
    if not f.endswith(".h") or is_test(f) or f == "Runtime/Utilities/Seam.h":
        continue
    aliases = {a or b for a, b in fp_alias.findall(text)}
    raw = open(os.path.join(root, f), errors="replace").read().split("\n")
    for m in fp_installer.finditer(text):
        indent, static, function, params = m.groups()

        def function_pointer(p):
            if "(*" in re.sub(r"\s", "", p):
                return True
            words = re.sub(r"\bconst\b", "", p).split()
            return bool(words) and words[0].split("::")[-1] in aliases
        if not all(function_pointer(p) for p in parameters(params)):
            continue
        if indent and not static:
            continue  # an object's own setter
        line = line_of(text, m.start())
        above = line - 2
        while above >= 0 and raw[above].strip() and not raw[above].lstrip().startswith("//"):
            above -= 1
        comment = []
        while above >= 0 and raw[above].lstrip().startswith("//"):
            comment.append(raw[above])
            above -= 1
        if any(exempt.search(c) for c in comment):
            continue
        setters[function] = "that " + function + " installs"
        errors.append(f"{f}:{line}: {function} installs a function pointer by hand: declare a seam (a table of that entry) with "
                      "VELTO_SEAM and install it through Seam<T>")

# Tests: no hand reset of such an installer, no saved copy put back through a
# guard.
hand_reset = re.compile(r"(?<![\w.>])(?:[\w:]*::)?((?:Set|Install)\w+)\(\s*nullptr\s*\)")
put_back = re.compile(r"\b\w+(?:\.|->)Install\(\s*\*?((?:m_)?(?:[Ss]aved|[Pp]revious|[Oo]riginal)\w*)\s*\)")
for f, text in sources.items():
    if not is_test(f):
        continue
    for m in hand_reset.finditer(text):
        if m.group(1) in setters:
            errors.append(f"{f}:{line_of(text, m.start())}: a test resets {m.group(1)} by hand: override the seam {setters[m.group(1)]} "
                          "through Seam<T>::ScopedOverride")
    for m in put_back.finditer(text):
        errors.append(f"{f}:{line_of(text, m.start())}: a test puts its saved copy {m.group(1)} back through the guard: the guard restores "
                      "what it saved when its scope ends")
# A descriptor's SEAMS: each names a seam declared outside the module's
# folders, and the module's own sources (not its tests) name the seam or its
# getter.
getters = {t.split("::")[-1]: (g, h) for t, g, _, h, _ in seams}
for target, module in sorted(modules.items()):
    descriptor, line, folders = module["descriptor"], module["line"], module["folders"]
    for seam in module["lists"].get("SEAMS", []):
        if seam not in getters:
            errors.append(f"{descriptor}:{line}: {target} lists the seam {seam}, which no VELTO_SEAM declares")
            continue
        getter, header = getters[seam]
        if any(header.startswith(folder + "/") and "/" not in header[len(folder) + 1 :] for folder in folders):
            errors.append(f"{descriptor}:{line}: {target} lists its own seam {seam}: SEAMS names the seams of modules below it")
            continue
        named = any(
            not is_test(f) and os.path.dirname(f) in folders and re.search(r"\b(?:" + seam + "|" + getter + r")\b", sources[f])
            for f in sources
        )
        if not named:
            errors.append(f"{descriptor}:{line}: {target} lists the seam {seam}, which its sources do not name")

if os.environ.get("CHECK_SEAMS_TABLE"):
    # The seams and what fills each (CHECK_SEAMS_TABLE=1).
    for short, header, waits, state in sorted(report, key=lambda r: (r[1], r[0])):
        print(f"| {short} | {header} | {waits or '-'} | {state} |")
# The list is this repository's: another tree (the check's own test) is not
# held to it (CHECK_SEAMS_OTHER_TREE, set by the wrapper).
for short, name in sorted(unkept - kept_back):
    if os.environ.get("CHECK_SEAMS_OTHER_TREE") is None and not any(short == r[0] and name in r[2].split() for r in report):
        errors.append(f"scripts/check-seams.sh: no seam {short} waits for {name}: take ({short}, {name}) off the list of promises not kept")
for short, name in sorted(kept_back):
    print(f"check-seams: pending: {name} is built and does not fill the seam {short}", file=sys.stderr)

for error in errors:
    print(error)
if errors:
    print(f"check-seams: {len(errors)} problem(s) in {len(seams)} seams", file=sys.stderr)
    sys.exit(1)
print(f"check-seams: {len(seams)} seams, all named and overridden through the scoped guard")
PY
