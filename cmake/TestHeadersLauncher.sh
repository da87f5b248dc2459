#!/usr/bin/env bash
# Compiles the test code's precompiled header (cmake/Velto.cmake), as the
# compiler launcher of its target, and writes beside it the checksum the
# compiler cache hashes in its place (ccache's pch_external_checksum).
#
# A precompiled header names every file it was made from by its absolute path,
# so one made in another clone (restored from the cache) would point at that
# clone's files, and the header's own bytes, which the cache would otherwise
# hash for every compile that uses it, differ between clones. So the header is
# compiled in each build folder without the cache (a few seconds), and its
# checksum is the header's preprocessed text, the compiler's version and its
# arguments, with the build folder's and the checkout's paths taken out:
# equal in every clone for the same sources, different whenever anything the
# header holds differs.
#
# The checksum goes beside the compile's output, as <output>.sum.
#
# usage: TestHeadersLauncher.sh <build folder> <checkout> <compiler> <argument>...
set -euo pipefail
build="$1" root="$2"
shift 2
"$@"
out=""
preprocess=()
args=("$@")
i=0
while [ "$i" -lt "${#args[@]}" ]; do
    case "${args[$i]}" in
        -o) out="${args[$((i + 1))]}"; i=$((i + 2)); continue ;;
        -MT | -MF) i=$((i + 2)); continue ;;
        -MD | -c) i=$((i + 1)); continue ;;
        -Xclang)
            if [ "${args[$((i + 1))]:-}" = -emit-pch ]; then
                i=$((i + 2))
                continue
            fi
            ;;
    esac
    preprocess+=("${args[$i]}")
    i=$((i + 1))
done
[ -n "$out" ] || { echo "TestHeadersLauncher.sh: no output (-o) in the compile" >&2; exit 1; }
sum="$({ "${preprocess[0]}" --version; printf '%s\n' "${preprocess[@]:1}"; "${preprocess[@]}" -E -o -; } |
    sed -e "s|$build|@BUILD@|g" -e "s|$root|@CHECKOUT@|g" | sha256sum)"
printf '%s\n' "${sum%% *}" > "$out.sum"
