# Compiler launcher, linker and source batching shared by every build.

# ccache, with paths below the checkout hashed relative to it and the working
# folder left out of the hash, so that a clone in another folder (a CI checkout,
# a second worktree) reuses the objects another clone compiled. A small
# launcher script sets both for every compile of this build tree, whoever runs
# the build; it costs far less than `cmake -E env` per compile.
# A compile that uses the test code's precompiled header (Velto.cmake) is
# cached only with the sloppiness ccache asks for there (it cannot see the
# date and time macros through the header, which no source uses, or a
# definition a source makes before it), and hashes the checksum written
# beside the header instead of the header's own bytes.
find_program(VELTO_CCACHE ccache)
if(VELTO_CCACHE)
    set(VELTO_CCACHE_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launcher)
    file(CONFIGURE OUTPUT ${VELTO_CCACHE_LAUNCHER} CONTENT
"#!/bin/sh
CCACHE_BASEDIR='${CMAKE_SOURCE_DIR}' CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_PCH_EXTSUM=1 exec '${VELTO_CCACHE}' \"$@\"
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
#
# The batch files are written here rather than by CMake's UNITY_BUILD: CMake's
# name each source by its absolute path, so every batch would differ between
# two clones and the shared ccache would never hit across them; these include
# each source by its path below the checkout.
#
# The libraries have no precompiled header: their compile is code generation
# (docs/build-times.md), and each set of their flags would need its own. The
# test code has one (Velto.cmake), which the launcher above keeps cacheable.
option(VELTO_UNITY_BUILD "Compile each target's sources in batches (unity builds)" ON)
set(VELTO_UNITY_BUILD_BATCH_SIZE 8 CACHE STRING "Sources per batch of the unity builds")
# A test batch's headers are parsed and its templates' code emitted once for
# all its sources (the standard library's and GoogleTest's instantiations are
# nearly half of what the sanitizer build's unoptimised test code emits, two
# thirds of that the same in several sources), so the test executables take
# far larger batches than the libraries, whose optimised code costs per source.
set(VELTO_TEST_BATCH_SIZE 32 CACHE STRING "Sources per batch of the test executables' batched builds")
if(VELTO_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# velto_add_sources(<target> <source>...)
# Adds the sources to the target, in batches when VELTO_UNITY_BUILD is on. The
# batches are made when the calling CMakeLists.txt has been read to its end, so
# that source properties set after the target are seen: a source with compile
# options, definitions or include folders of its own is compiled apart, as is
# one marked SKIP_UNITY_BUILD_INCLUSION.
function(velto_add_sources target)
    if(NOT VELTO_UNITY_BUILD)
        target_sources(${target} PRIVATE ${ARGN})
        return()
    endif()
    set_property(TARGET ${target} APPEND PROPERTY VELTO_BATCHED_SOURCES ${ARGN})
    get_property(scheduled TARGET ${target} PROPERTY VELTO_BATCHES_SCHEDULED)
    if(NOT scheduled)
        set_property(TARGET ${target} PROPERTY VELTO_BATCHES_SCHEDULED TRUE)
        cmake_language(EVAL CODE "cmake_language(DEFER CALL velto_write_batches [[${target}]])")
    endif()
endfunction()

function(velto_write_batches target)
    get_property(sources TARGET ${target} PROPERTY VELTO_BATCHED_SOURCES)
    get_property(batch_size TARGET ${target} PROPERTY VELTO_BATCH_SIZE)
    if(NOT batch_size)
        set(batch_size ${VELTO_UNITY_BUILD_BATCH_SIZE})
    endif()
    set(apart "")
    set(batchable "")
    foreach(source IN LISTS sources)
        set(own FALSE)
        foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION)
            get_source_file_property(value ${source} ${property})
            if(value)
                set(own TRUE)
            endif()
        endforeach()
        if(own OR NOT source MATCHES "\\.cpp$")
            list(APPEND apart ${source})
        else()
            list(APPEND batchable ${source})
        endif()
    endforeach()

    set(compiled ${apart})
    set(batch "")
    list(LENGTH batchable remaining)
    set(index 0)
    foreach(source IN LISTS batchable)
        list(APPEND batch ${source})
        math(EXPR remaining "${remaining} - 1")
        list(LENGTH batch size)
        if(size LESS batch_size AND remaining GREATER 0)
            continue()
        endif()
        if(size EQUAL 1)
            list(APPEND compiled ${batch})
        else()
            set(text "// Written by cmake/Toolchain.cmake: one unity build batch of ${target}.\n")
            foreach(member IN LISTS batch)
                file(RELATIVE_PATH path ${VELTO_ROOT} ${member})
                string(APPEND text "#include \"${path}\"\n")
            endforeach()
            set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}.batches/batch${index}.cpp)
            file(CONFIGURE OUTPUT ${file} CONTENT "${text}")
            list(APPEND compiled ${file})
            math(EXPR index "${index} + 1")
        endif()
        set(batch "")
    endforeach()
    target_sources(${target} PRIVATE ${compiled})
endfunction()
