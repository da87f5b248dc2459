#!/usr/bin/env bash
# seam-rename.sh [REPO] [--commit] [--force]
#
# Gives every seam the one spelling <Thing>Services: its type, its getter
# (Get<Thing>Services), its installers and guards (m_<Thing>ServicesSeam,
# <thing>ServicesSeam, Set..., Install..., s_...), and the files named after
# it (git mv). Re-runnable: a second run finds nothing to do.
#
# How it renames: by identifier, over every tracked text file, so that uses
# added since this script was written are renamed as well.
#   - An old type name is replaced wherever it stands inside an identifier
#     (any prefix: Get, Set, Install, Scoped, m_, s_, ...; any suffix that
#     begins a new word: Seam, Audio, ...), never when it continues in lower
#     case (PlayerHooksy is left alone).
#   - Its lowerCamel form (playerServices, glProgramServices) is replaced at the
#     start of an identifier (guards: playerServicesSeam -> playerServicesSeam).
#   - In C/C++/C# sources, string literals are left alone (the system's own
#     names: messages, keys), but for #include lines; what stands in them is
#     listed at the end.
#   - A tracked file whose name holds an old type name is moved (git mv)
#     to the new name; includes and build lists follow through the text pass.
# At the end it lists every old spelling left (there should be none), the
# identifiers it renamed (old -> new, with counts: read them for a name that
# was not a seam), and runs scripts/check-seams.sh and
# scripts/check-decisions.sh and scripts/decisions-index.py --check when
# they exist; it exits 1 when one of them fails.
#
# It refuses a work tree with uncommitted changes to tracked files (--force
# runs it anyway), so that its change can be read on its own.
# With --commit it commits the result ("Seam types, their getters and files
# spelled <Thing>Services (scripted rename)"). Without, it leaves the change
# in the work tree for review.
#
# After it: the renamed headers (PlayerServices.h, CameraRenderServices.h,
# PlatformServices.h, ...) are included almost everywhere, so build every
# object of the sanitizer tree (-DVELTO_WERROR=ON), e.g.
#   ninja -C build/check $(ninja -C build/check -t targets all | grep -oE '^[^:]+\.o')
# then link and run, one at a time, at least the executables whose own
# sources it edits: velto-player, BundleMaker, velto-probe-player,
# VeltoAppFrames(Mesa)Tests, VeltoAppScreensTests, VeltoAppManipulationTests,
# VeltoUITests, VeltoPlatformDependentTests, VeltoCamera(Script)Tests,
# VeltoShell(Death)Tests, VeltoStartup(Death)Tests, VeltoScriptingApiCoreTests,
# VeltoScriptingApiIMGUITests, VeltoGLESProgramsTests, VeltoMeshTests,
# VeltoLoadingTests, VeltoSkinnedMeshTests, VeltoShadersTests,
# VeltoShaderGrabPassTests, VeltoRendererTests, VeltoRendererSceneTests,
# VeltoForwardRenderLoopTests, VeltoDynamicsTests, VeltoCoreTests,
# VeltoBaseClassesTests, VeltoGfxDeviceTests, VeltoIMGUI(Script)Tests,
# VeltoTextRenderingTests, VeltoScreenCaptureTests, BundleMakerLibTests,
# BundleMakerUIMesaTests, BundleMakerTextMesaTests,
# BundleMakerProbePlayerTests, and the script tests
#   ctest -R '^(LayerCheck|SeamCheck|DecisionsCheck|ModuleDescriptor)\.'
# (ModuleDescriptor runs scripts/add-module-test.sh, which it edits).
set -euo pipefail

repo=.
commit=0
force=0
for a in "$@"; do
    case "$a" in
        --commit) commit=1 ;;
        --force) force=1 ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 0 ;;
        *) repo="$a" ;;
    esac
done
cd "$repo"
cd "$(git rev-parse --show-toplevel)"
if [ -n "$(git status --porcelain --untracked-files=no)" ] && [ "$force" = 0 ]; then
    echo "seam-rename: the work tree has uncommitted changes; commit them first (or --force)" >&2
    exit 1
fi

# old type name -> new type name. Getters (Get<old>) and every other
# identifier holding the old name follow from this table.
MAP='
AdvertisingManagerServices      AdvertisingManagerServices
CameraRenderServices           CameraRenderServices
CanvasServices                 CanvasServices
FrameNavigationServices            FrameNavigationServices
GLProgramServices              GLProgramServices
GUIFrameLayoutServices         GUIFrameLayoutServices
GUIStyleSerializationServices  GUIStyleSerializationServices
GUIWindowServices              GUIWindowServices
GUIWindowLayoutServices        GUIWindowLayoutServices
GrabPassServices               GrabPassServices
MeshCollisionServices          MeshCollisionServices
MeshGpuServices                MeshGpuServices
MeshStreamedUploadServices     MeshStreamedUploadServices
PhysicsJointServices            PhysicsJointServices
PlatformServices               PlatformServices
PlayerServices                 PlayerServices
PlayerLoopDeviceServices       PlayerLoopDeviceServices
PlayerShellServices        PlayerShellServices
PreloadManagerServices         PreloadManagerServices
SceneServices                  SceneServices
SceneLoadServices              SceneLoadServices
ShellServices              ShellServices
ShellKeyboardServices          ShellKeyboardServices
UnusedAssetManagedServices     UnusedAssetManagedServices
'
export SEAM_RENAME_MAP="$MAP"

# The renaming itself, shared by the file pass and the text pass.
# mode "path": one path per line on stdin; mode "text": files edited in place.
# mode "scan": prints "old<TAB>new" for each identifier it would rename.
rename_perl='
use strict; use warnings;
our (%up, %lo, $upre, $lore);
BEGIN {
    for my $line (split /\n/, $ENV{SEAM_RENAME_MAP}) {
        my ($o, $n) = split " ", $line;
        next unless defined $n;
        $up{$o} = $n;
        my $lower = sub { my $s = shift; $s =~ s/^([A-Z]+)(?=[A-Z][a-z])/\L$1/ or $s =~ s/^([A-Z])/\l$1/; $s };
        $lo{$lower->($o)} = $lower->($n);
    }
    my $alt = sub { join "|", map { quotemeta } sort { length($b) <=> length($a) } @_ };
    $upre = qr/(@{[ $alt->(keys %up) ]})(?![a-z0-9])/;
    $lore = qr/(?<![A-Za-z0-9])(@{[ $alt->(keys %lo) ]})(?![a-z0-9])/;
}
sub rename_plain { my $s = shift; $s =~ s/$upre/$up{$1}/g; $s =~ s/$lore/$lo{$1}/g; $s }
'

perl_rename_paths() {
    perl -ne "$rename_perl"'chomp; my $n = rename_plain($_); print "$_\t$n\n" if $n ne $_;'
}

# Text pass. In sources, only what lies outside string and character
# literals is renamed.
perl_rename_text() {
    perl -i -pe "$rename_perl"'
        our $code; BEGIN { $code = 0 }
        if ($. == 1) { $code = ($ARGV =~ /\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|mm|m|cs)$/) ? 1 : 0 }
        if ($code && !/^\s*#\s*(?:include|import)\b/) {
            my @parts = split /("(?:[^"\\\n]|\\.)*"|\x27(?:[^\x27\\\n]|\\.)*\x27)/, $_;
            for (my $i = 0; $i < @parts; $i += 2) { $parts[$i] = rename_plain($parts[$i]) }
            $_ = join "", @parts;
        } else {
            $_ = rename_plain($_);
        }
        close ARGV if eof;   # resets $. per file
    ' "$@"
}

pattern_words() {
    # a plain ERE that finds every line the perl pass could touch
    printf '%s\n' "$MAP" | awk 'NF==2 {print $1}' | perl -ne 'chomp; print "$_\n"; s/^([A-Z]+)(?=[A-Z][a-z])/\L$1/ or s/^([A-Z])/\l$1/; print "$_\n";' | paste -sd'|'
}
grep_re="$(pattern_words)"

# What is there before: uses of the new names (a name taken by something
# else would now be shared), for the reader.
echo "== new names already in use before the rename (check none is another thing)"
printf '%s\n' "$MAP" | awk 'NF==2 {print $2}' | while read -r n; do
    c=$(git grep -wIl -- "$n" | wc -l || true)
    if [ "$c" != 0 ]; then echo "  $n: $(git grep -wIl -- "$n" | tr '\n' ' ')"; fi
done

# Identifiers that will be renamed, for the summary.
before=$(mktemp); trap 'rm -f "$before"' EXIT
git grep -ohIE -- "[A-Za-z0-9_]*($grep_re)[A-Za-z0-9_]*" | sort | uniq -c > "$before" || true

# 1. Files named after an old type name.
echo "== files moved"
moves=$(git ls-files | grep -E -- "$grep_re" | perl_rename_paths || true)
if [ -n "$moves" ]; then
    # All targets are checked before anything moves.
    while IFS=$'\t' read -r from to; do
        if [ -e "$to" ]; then
            echo "seam-rename: cannot move $from: $to exists (nothing changed)" >&2
            exit 1
        fi
    done <<< "$moves"
    while IFS=$'\t' read -r from to; do
        mkdir -p "$(dirname "$to")"
        git mv -- "$from" "$to"
        echo "  $from -> $to"
    done <<< "$moves"
fi

# 2. Every tracked text file that holds an old spelling.
echo "== text"
mapfile -d '' files < <(git grep -lIz -E -- "$grep_re" || true)
if [ "${#files[@]}" -gt 0 ]; then
    perl_rename_text "${files[@]}"
fi
echo "  files edited: $(git diff --name-only | wc -l), moved: $(git diff --cached --name-only --diff-filter=R | wc -l)"

# 3. Summary: identifiers renamed.
echo "== identifiers renamed (uses, old -> new)"
after=$(mktemp); trap 'rm -f "$before" "$after"' EXIT
git grep -ohIE -- "[A-Za-z0-9_]*($grep_re)[A-Za-z0-9_]*" | sort | uniq -c > "$after" || true
while read -r count word; do
    new=$(printf '%s\n' "$word" | perl_rename_paths | cut -f2)
    left_count=$(awk -v w="$word" '$2 == w {print $1}' "$after")
    renamed=$((count - ${left_count:-0}))
    if [ -n "$new" ] && [ "$renamed" -gt 0 ]; then printf '  %5d %s -> %s\n' "$renamed" "$word" "$new"; fi
done < "$before"

# 4. What is left of the old spellings.
echo "== old spellings left"
left=$(git grep -nIE -- "$grep_re" | perl -ne "$rename_perl"'print if rename_plain($_) ne $_' || true)
if [ -n "$left" ]; then
    printf '%s\n' "$left" | sed 's/^/  /'
    echo "  (the lines above hold an old spelling: in a string literal it is the system's own name and stays; anything else, rename by hand)"
else
    echo "  none"
fi

# 5. The repository's own checks, where present.
status=0
if [ -f scripts/check-seams.sh ]; then
    echo "== scripts/check-seams.sh"
    bash scripts/check-seams.sh || status=1
fi
if [ -f scripts/check-decisions.sh ]; then
    echo "== scripts/check-decisions.sh"
    bash scripts/check-decisions.sh || status=1
fi
if [ -f scripts/decisions-index.py ]; then
    echo "== scripts/decisions-index.py --check"
    python3 scripts/decisions-index.py --check || status=1
fi

if [ "$commit" = 1 ]; then
    git add -u
    git commit -q -m "Seam types, their getters and files spelled <Thing>Services (scripted rename)" && git log --oneline -1
fi
exit $status
