# Compiler launcher, linker and source batching shared by every build.

# ccache, with paths below the checkout hashed relative to it and the working
# folder left out of the hash, so that a clone in another folder (a CI checkout,
# a second worktree) reuses the objects another clone compiled. A small
# launcher script sets both for every compile of this build tree, whoever runs
# the build; it costs far less than `cmake -E env` per compile.
find_program(VELTO_CCACHE ccache)
if(VELTO_CCACHE)
    set(VELTO_CCACHE_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launcher)
    file(CONFIGURE OUTPUT ${VELTO_CCACHE_LAUNCHER} CONTENT
"#!/bin/sh
CCACHE_BASEDIR='${CMAKE_SOURCE_DIR}' CCACHE_NOHASHDIR=1 exec '${VELTO_CCACHE}' \"$@\"
" @ONLY)
    file(CHMOD ${VELTO_CCACHE_LAUNCHER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_C_COMPILER_LAUNCHER ${VELTO_CCACHE_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VELTO_CCACHE_LAUNCHER})
endif()

# lld links the sanitizer builds' large executables several times faster than
# the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELTO_HAVE_LLD)
if(VELTO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Unity builds: sources of one target are compiled in batches, so the headers
# every source includes (the standard library, GoogleTest) are parsed once a
# batch instead of once a source. File-local names must therefore be unique
# within a library. GCC warns about a type that uses a type of another source's
# anonymous namespace, which is what batching does by design.
option(VELTO_UNITY_BUILD "Compile each target's sources in batches (unity builds)" ON)
set(VELTO_UNITY_BUILD_BATCH_SIZE 8 CACHE STRING "Sources per batch of the unity builds")
if(VELTO_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VELTO_UNITY_BUILD_BATCH_SIZE})
    add_compile_options(-Wno-subobject-linkage)
endif()
