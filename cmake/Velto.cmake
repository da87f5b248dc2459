# Helpers shared by every module group.
#
# A module group is one static library made of the sources of a list of module
# folders (for example Runtime/Allocator and Runtime/Utilities). Its tests live in
# each folder's Tests/ subfolder and become one test executable per library;
# files named *DeathTests.cpp go to a second executable of their own, so that a
# test that stops the process never hides the others, and files named
# *StressTests.cpp (concurrency stress tests) to a third, labelled "stress",
# which test.sh also runs under ThreadSanitizer. velto_write_stress_targets
# lists the stress executables for test.sh.
#
# A module's velto_module_group call is its descriptor: its folders, the
# modules it depends on, its tests, and (velto_fuzz_target beside it) its fuzz
# targets with their memory limits. From every descriptor the configure writes
# the module graph (module-graph.txt in the build folder), which
# scripts/check-layers.sh follows: a source includes headers of its own module
# and of the modules it depends on (directly or through others) only, and the
# dependencies form no cycle. Folders that belong to no module group (the
# programs, the benchmarks) are declared with velto_program_folders.

set(VELTO_ROOT ${CMAKE_SOURCE_DIR})

# CTest runs each GoogleTest test as a test of its own (handy for ctest -R),
# or, with this off, each test executable whole in VELTO_TEST_SHARDS shards
# (what test.sh does: far fewer processes).
option(VELTO_CTEST_PER_TEST "One CTest test per GoogleTest test" ON)
set(VELTO_TEST_SHARDS 4 CACHE STRING "Shards per test executable when VELTO_CTEST_PER_TEST is off")

# velto_add_descriptor_folders()
# Adds every folder below the calling one that holds a CMakeLists.txt (a
# module's descriptor, or a folder of fuzz targets) and lies in no deeper such
# folder, in path order: a new module folder needs no line in its parent's
# CMakeLists.txt. A folder so added adds its own sub-folders the same way.
function(velto_add_descriptor_folders)
    file(GLOB_RECURSE descriptors CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    set(folders "")
    foreach(descriptor IN LISTS descriptors)
        get_filename_component(folder ${descriptor} DIRECTORY)
        list(APPEND folders ${folder})
    endforeach()
    list(SORT folders)
    foreach(folder IN LISTS folders)
        # Nested in another descriptor folder below this one: that one adds it.
        get_filename_component(parent ${folder} DIRECTORY)
        set(nested FALSE)
        while(NOT parent STREQUAL CMAKE_CURRENT_SOURCE_DIR)
            if(EXISTS ${parent}/CMakeLists.txt)
                set(nested TRUE)
                break()
            endif()
            get_filename_component(parent ${parent} DIRECTORY)
        endwhile()
        if(NOT nested)
            add_subdirectory(${folder})
        endif()
    endforeach()
endfunction()

# velto_module_group(<target> FOLDERS <dir>... [DEPENDS <target>...] [PRIVATE_DEPENDS <target>...]
#                    [TEST_DEPENDS <target>...] [STARTUP <header> <function>]
#                    [INTERNAL_CALLS <manifest>] [SEAMS <type>...]
#                    [ASSEMBLY <header> <registration>]
#                    [ASSET_KINDS <header> <function>...] [BENCHMARKS <file>...])
# TEST_DEPENDS: what its tests' folders use beyond the group (linked into its
# test executables). STARTUP: the module's registration function
# (void <function>(ModuleRegistration&), declared in <header>, a path below the
# checkout): its classes, player-loop systems, seam fills and shut-down
# (Runtime/Misc/ModuleRegistration.h). INTERNAL_CALLS: a manifest of the
# module's own internal calls, in the form of Runtime/Export's
# (cmake/GenerateInternalCalls.cmake), relative to the calling folder; the
# bindings module (VeltoExport) links such a module, so the module lies below
# it, and registers its calls for test environments. Both make the player's
# composition (velto_compose_player) list the module.
# SEAMS: the seams of modules below it (VELTO_SEAM, Runtime/Utilities/Seam.h)
# that the module installs into or fills; scripts/check-seams.sh checks that
# each is declared elsewhere and named by the module's sources. ASSEMBLY: the
# managed assembly the module makes (an
# `extern const managed::AssemblyRegistration <registration>`, Host/ManagedRuntime/Runtime.h,
# declared in <header>, a path below the checkout); the engine's assembly
# list (VeltoScriptingApiEngineAssemblies) links the module and lists it
# after the modules it reaches (velto_compose_assemblies). ASSET_KINDS: the
# data maker's asset kinds the module adds, pairs of a header below the
# checkout and the function it declares (void <function>(), which calls
# RegisterAssetKind, Tools/BundleMaker/KindRegistry/AssetKinds.h); the data
# maker (BundleMakerLib) links the module and registers them in graph order
# (velto_compose_asset_kinds). BENCHMARKS:
# the module's benchmark sources among the benchmark program's
# (Benchmarks/*.cpp, paths below the checkout); the program links the module
# for them.
function(velto_module_group target)
    cmake_parse_arguments(ARG "" "INTERNAL_CALLS" "FOLDERS;DEPENDS;PRIVATE_DEPENDS;TEST_DEPENDS;STARTUP;SEAMS;ASSEMBLY;ASSET_KINDS;BENCHMARKS" ${ARGN})
    if(ARG_ASSET_KINDS)
        list(LENGTH ARG_ASSET_KINDS kind_words)
        math(EXPR kind_odd "${kind_words} % 2")
        if(NOT kind_odd EQUAL 0)
            message(FATAL_ERROR "${target}: ASSET_KINDS takes pairs of a header and a registration function")
        endif()
        set(kind_index 0)
        while(kind_index LESS kind_words)
            list(GET ARG_ASSET_KINDS ${kind_index} kind_header)
            if(NOT EXISTS ${VELTO_ROOT}/${kind_header})
                message(FATAL_ERROR "${target}: the asset kinds' header ${kind_header} is no file below the checkout")
            endif()
            math(EXPR kind_index "${kind_index} + 2")
        endwhile()
        set_property(GLOBAL APPEND PROPERTY VELTO_ASSET_KIND_MODULES ${target})
        set_property(GLOBAL PROPERTY VELTO_ASSET_KINDS_${target} "${ARG_ASSET_KINDS}")
    endif()
    if(ARG_ASSEMBLY)
        list(LENGTH ARG_ASSEMBLY assembly_words)
        list(GET ARG_ASSEMBLY 0 assembly_header)
        if(NOT assembly_words EQUAL 2 OR NOT EXISTS ${VELTO_ROOT}/${assembly_header})
            message(FATAL_ERROR "${target}: ASSEMBLY takes a header below the checkout and the assembly's registration")
        endif()
        set_property(GLOBAL APPEND PROPERTY VELTO_ASSEMBLY_MODULES ${target})
        set_property(GLOBAL PROPERTY VELTO_ASSEMBLY_${target} "${ARG_ASSEMBLY}")
    endif()
    if(ARG_STARTUP OR ARG_INTERNAL_CALLS)
        set_property(GLOBAL APPEND PROPERTY VELTO_COMPOSED_MODULES ${target})
        set_property(GLOBAL PROPERTY VELTO_STARTUP_${target} "${ARG_STARTUP}")
        if(ARG_INTERNAL_CALLS)
            get_filename_component(manifest ${ARG_INTERNAL_CALLS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
            set_property(GLOBAL PROPERTY VELTO_INTERNAL_CALLS_${target} ${manifest})
        endif()
    endif()
    if(ARG_INTERNAL_CALLS AND NOT ARG_FOLDERS)
        message(FATAL_ERROR "${target}: a module with internal calls has folders")
    endif()
    velto_graph_unit(${target} library "" FOLDERS ${ARG_FOLDERS} TARGETS ${target})
    set_property(GLOBAL PROPERTY VELTO_UNIT_${target}_SEAMS ${ARG_SEAMS})
    foreach(benchmark IN LISTS ARG_BENCHMARKS)
        if(NOT benchmark MATCHES "^Benchmarks/[^/]+\\.cpp$" OR NOT EXISTS ${VELTO_ROOT}/${benchmark})
            message(FATAL_ERROR "${target}: the benchmark ${benchmark} is no source of the benchmark program (Benchmarks/*.cpp)")
        endif()
    endforeach()
    if(ARG_BENCHMARKS)
        set_property(GLOBAL PROPERTY VELTO_UNIT_${target}_BENCHMARKS ${ARG_BENCHMARKS})
        set_property(GLOBAL APPEND PROPERTY VELTO_BENCHMARK_MODULES ${target})
    endif()
    set(test_folders "")
    foreach(folder IN LISTS ARG_FOLDERS)
        list(APPEND test_folders ${folder}/Tests)
    endforeach()
    velto_graph_unit(${target}.tests tests ${target} FOLDERS ${test_folders} DEPENDS ${target} ${ARG_TEST_DEPENDS})
    set_property(GLOBAL PROPERTY VELTO_TEST_DEPENDS_${target} ${ARG_TEST_DEPENDS})
    set(sources "")
    foreach(folder IN LISTS ARG_FOLDERS)
        file(GLOB folder_sources CONFIGURE_DEPENDS
            ${VELTO_ROOT}/${folder}/*.cpp ${VELTO_ROOT}/${folder}/*.c)
        list(APPEND sources ${folder_sources})
    endforeach()
    if(NOT sources)
        # A group whose folders hold no code yet.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${VELTO_ROOT})
        target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
        return()
    endif()
    add_library(${target})
    velto_add_sources(${target} ${sources})
    target_include_directories(${target} PUBLIC ${VELTO_ROOT})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    if(BUILD_SHARED_LIBS AND ARG_PRIVATE_DEPENDS)
        # What a static library links privately reaches the programs that
        # link it, and tests use it so; a shared library's would not.
        foreach(dependency IN LISTS ARG_PRIVATE_DEPENDS)
            target_link_libraries(${target} INTERFACE $<LINK_ONLY:${dependency}>)
        endforeach()
    endif()
    if(ARG_INTERNAL_CALLS)
        # The module's own registration list, in its library: the player's
        # composition runs it after the engine's, a test of the module calls
        # it by the names VELTO_MODULE_INTERNAL_CALLS(<target>) declares
        # (Runtime/Scripting/InternalCallManifest.h).
        velto_generate_internal_calls(${target} ${manifest}
            ${CMAKE_CURRENT_BINARY_DIR}/ModuleInternalCalls/${target}.gen.cpp velto_module_calls_${target})
        # The list registers each call with the scripting bridge, so the
        # module links it whatever else it depends on (a shared library
        # must find every function it calls); the bridge's own calls are in
        # the bridge.
        if(NOT target STREQUAL "VeltoScripting")
            target_link_libraries(${target} PRIVATE VeltoScripting)
        endif()
    endif()
    set_property(TARGET ${target} PROPERTY VELTO_FOLDERS ${ARG_FOLDERS})

    if(VELTO_BUILD_TESTS)
        velto_group_tests(${target})
    endif()
endfunction()

function(velto_group_tests target)
    get_property(folders TARGET ${target} PROPERTY VELTO_FOLDERS)
    set(tests "")
    set(death_tests "")
    set(stress_tests "")
    foreach(folder IN LISTS folders)
        file(GLOB folder_tests CONFIGURE_DEPENDS ${VELTO_ROOT}/${folder}/Tests/*.cpp)
        foreach(file IN LISTS folder_tests)
            if(file MATCHES "DeathTests\\.cpp$")
                list(APPEND death_tests ${file})
            elseif(file MATCHES "StressTests\\.cpp$")
                list(APPEND stress_tests ${file})
            else()
                list(APPEND tests ${file})
            endif()
        endforeach()
    endforeach()
    if(tests)
        velto_test_executable(${target}Tests ${target} ${tests})
    endif()
    if(death_tests)
        velto_test_executable(${target}DeathTests ${target} ${death_tests})
    endif()
    if(stress_tests)
        velto_test_executable(${target}StressTests ${target} ${stress_tests})
    endif()
endfunction()

# velto_test_code_options(<target>)
# How test code is compiled, beyond the build's own flags.
function(velto_test_code_options target)
    # Test code is compiled unoptimised in Debug builds: under the sanitizers the
    # optimiser spends most of its time on GoogleTest's expansions, and the
    # libraries under test keep their own level.
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
    # Coverage for the fuzzers is the libraries' (CMakeLists.txt); the tests'
    # own code needs none.
    if(VELTO_BUILD_FUZZERS)
        target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
endfunction()

# The test code's precompiled header, in clang builds: GoogleTest's headers and
# the standard library's that most test sources include, parsed once for every
# test executable instead of once in each of their ~300 compiles: under the
# sanitizers that was a quarter of a test batch's compile and over half of a
# lone test source's. The templates these headers already use among themselves
# (GoogleTest's string matchers and printers, the standard library's strings,
# streams and shared pointers) are instantiated once, when the header is made
# (-fpch-instantiate-templates), instead of at the end of every compile that
# uses it: that was 0.3 processor seconds of each compile, most of a small test
# source's. A compile still emits the code of each function it uses, as before
# (the same functions with the same checks). Made once, by VeltoTestHeaders, and
# used by every test executable, so it is compiled as test code is and carries
# no definitions of its own (an executable's further definitions are its own
# sources' business: these headers read none of them). Its launcher
# (cmake/TestHeadersLauncher.sh) compiles it without the compiler cache and
# writes the checksum the cache hashes in its place, so that a compile using
# it hits the cache in this clone and in any other.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(velto_test_pch_default ON)
else()
    set(velto_test_pch_default OFF)
endif()
option(VELTO_TEST_PCH "Compile the test code with a precompiled header of GoogleTest's and the standard library's headers (clang)" ${velto_test_pch_default})
if(VELTO_TEST_PCH AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELTO_TEST_PCH needs clang (CXX=clang++)")
endif()
set(VELTO_TEST_PCH_FILE ${CMAKE_BINARY_DIR}/VeltoTestHeaders.pch)

# velto_test_headers()
# Makes the precompiled header's target (called once, before any test executable).
function(velto_test_headers)
    if(NOT VELTO_TEST_PCH)
        return()
    endif()
    # Engine headers stay out: one of them changing would rebuild every test,
    # and their names would meet the tests' own file-local ones in every batch.
    set(headers gtest/gtest.h algorithm atomic chrono cmath cstdint cstdio cstdlib cstring filesystem fstream functional
        limits map memory mutex optional random set sstream string thread utility vector)
    set(text "// Written by cmake/Velto.cmake: the test code's precompiled header.\n#pragma once\n")
    foreach(name IN LISTS headers)
        string(APPEND text "#include <${name}>\n")
    endforeach()
    set(header ${CMAKE_BINARY_DIR}/VeltoTestHeaders.h)
    file(CONFIGURE OUTPUT ${header} CONTENT "${text}")
    add_library(VeltoTestHeaders OBJECT ${header})
    set_source_files_properties(${header} PROPERTIES LANGUAGE CXX
        COMPILE_OPTIONS "-x;c++-header;-Xclang;-emit-pch;-Xclang;-fno-pch-timestamp;-fpch-instantiate-templates")
    set_property(TARGET VeltoTestHeaders PROPERTY CXX_COMPILER_LAUNCHER
        bash ${VELTO_ROOT}/cmake/TestHeadersLauncher.sh ${CMAKE_BINARY_DIR} ${VELTO_ROOT})
    # The target's object is the header; the tests use it under a name whose
    # extension tells the cache what it is, with its checksum beside it. Every
    # test executable's compiles wait for it (a target's own dependencies
    # order its links only, a utility target's its compiles too).
    add_custom_command(OUTPUT ${VELTO_TEST_PCH_FILE} ${VELTO_TEST_PCH_FILE}.sum
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:VeltoTestHeaders> ${VELTO_TEST_PCH_FILE}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:VeltoTestHeaders>.sum ${VELTO_TEST_PCH_FILE}.sum
        DEPENDS $<TARGET_OBJECTS:VeltoTestHeaders>
        VERBATIM)
    add_custom_target(VeltoTestHeadersReady DEPENDS ${VELTO_TEST_PCH_FILE} ${VELTO_TEST_PCH_FILE}.sum)
    # Position-independent as an executable is, which the header must match.
    set_property(TARGET VeltoTestHeaders PROPERTY POSITION_INDEPENDENT_CODE OFF)
    if(CMAKE_POSITION_INDEPENDENT_CODE)
        target_compile_options(VeltoTestHeaders PRIVATE -fPIE)
    endif()
    velto_test_code_options(VeltoTestHeaders)
    target_link_libraries(VeltoTestHeaders PRIVATE GTest::gtest)
endfunction()

function(velto_test_executable name library)
    add_executable(${name})
    set_property(TARGET ${name} PROPERTY VELTO_BATCH_SIZE ${VELTO_TEST_BATCH_SIZE})
    velto_add_sources(${name} ${ARGN})
    get_property(test_depends GLOBAL PROPERTY VELTO_TEST_DEPENDS_${library})
    target_link_libraries(${name} PRIVATE ${library} ${test_depends} GTest::gtest GTest::gmock GTest::gtest_main)
    velto_test_code_options(${name})
    if(VELTO_TEST_PCH)
        target_compile_options(${name} PRIVATE "SHELL:-include-pch ${VELTO_TEST_PCH_FILE}")
        add_dependencies(${name} VeltoTestHeadersReady)
    endif()
    set_property(GLOBAL APPEND PROPERTY VELTO_UNIT_${library}.tests_TARGETS ${name})
    set(labels ${library})
    if(name MATCHES "StressTests$")
        list(APPEND labels stress)
        set_property(GLOBAL APPEND PROPERTY VELTO_STRESS_TARGETS ${name})
    endif()
    if(NOT VELTO_CTEST_PER_TEST)
        # Whole runs in GoogleTest's shards: one process per shard instead of
        # one per test, whose start-up under the sanitizers costs more than
        # most tests.
        # The leak checker's tracking of dynamically loaded modules' thread
        # storage is off in the shards and in the programs their tests run:
        # with Mesa's driver loaded its tracer reads a stale entry at exit and
        # crashes ("Tracer caught signal 11", an exit with no report) in some
        # layouts of the executable and not in others, so it came and went
        # with unrelated changes (it was on again for a while, until the
        # player run of the OpenGL ES 2 deferred frame test crashed so in
        # every run). Turning it off only narrows what the checker scans, so
        # it can add reports, never hide one. CI's own sanitizer player runs
        # keep it on and run once more should the tracer fail (.ci/run).
        # An executable whose tests take much longer than most may be given
        # more shards by its descriptor: set(VELTO_TEST_SHARDS_<name> <count>)
        # before the call that makes it.
        # Every shard shares the run's folder of made test folders
        # (Shell/Tests/SharedTestFolders.h: a Data folder made once for the
        # run instead of once per shard or test), which the run's first test
        # clears (velto_add_shared_test_folders).
        set(shards ${VELTO_TEST_SHARDS})
        if(DEFINED VELTO_TEST_SHARDS_${name})
            set(shards ${VELTO_TEST_SHARDS_${name}})
        endif()
        math(EXPR last "${shards} - 1")
        foreach(shard RANGE ${last})
            add_test(NAME ${name}.shard${shard} COMMAND ${name})
            set_tests_properties(${name}.shard${shard} PROPERTIES LABELS "${labels}"
                ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard};ASAN_OPTIONS=intercept_tls_get_addr=0:handle_sigill=1;VELTO_SHARED_TEST_FOLDERS=${VELTO_SHARED_TEST_FOLDERS}"
                FIXTURES_REQUIRED VeltoSharedTestFolders)
        endforeach()
        return()
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_LIST ${name}_TESTS)
    # The labels are set by a script that CTest runs after discovery: properties
    # given to gtest_discover_tests are written out flattened, which splits a
    # list of labels ("LABELS VeltoCore stress" names a property "stress").
    set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${label_script}
        "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()

# The folder the test executables' shards share their made test folders in
# (Shell/Tests/SharedTestFolders.h), one subfolder per CTest run named after
# the ctest process, the parent of every test it starts: emptied by a test
# that every shard requires, so that CTest runs it first whatever tests a run
# selects, and removed by one that runs after the last of them. A run never
# reads what an earlier build made, and runs side by side in one build
# folder never meet. Both also remove the folders of processes that ended
# (a run stopped by hand before its last test).
set(VELTO_SHARED_TEST_FOLDERS ${CMAKE_BINARY_DIR}/shared-test-folders)

# Adds the two tests that empty it (called once, from the top folder).
function(velto_add_shared_test_folders)
    add_test(NAME VeltoSharedTestFolders.clear COMMAND sh ${VELTO_ROOT}/cmake/SharedTestFolders.sh ${VELTO_SHARED_TEST_FOLDERS})
    set_tests_properties(VeltoSharedTestFolders.clear PROPERTIES FIXTURES_SETUP VeltoSharedTestFolders)
    add_test(NAME VeltoSharedTestFolders.remove COMMAND sh ${VELTO_ROOT}/cmake/SharedTestFolders.sh ${VELTO_SHARED_TEST_FOLDERS})
    set_tests_properties(VeltoSharedTestFolders.remove PROPERTIES FIXTURES_CLEANUP VeltoSharedTestFolders)
endfunction()

# Writes the names of every stress test executable, one a line, to
# stress-targets.txt in the build folder (called once, after every group).
function(velto_write_stress_targets)
    get_property(targets GLOBAL PROPERTY VELTO_STRESS_TARGETS)
    list(JOIN targets "\n" text)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/stress-targets.txt CONTENT "${text}\n")
endfunction()

# velto_generate_internal_calls(<target> <manifest> <output.cpp> [<namespace>])
# Generates the internal-call registration list of the manifest into the
# build folder (cmake/GenerateInternalCalls.cmake) and compiles it into the
# target; with a namespace, its definitions go there (tests' own lists).
function(velto_generate_internal_calls target manifest output)
    set(namespace_option "")
    if(ARGC GREATER 3)
        set(namespace_option -DNAMESPACE=${ARGV3})
    endif()
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DOUTPUT=${output} ${namespace_option}
            -P ${VELTO_ROOT}/cmake/GenerateInternalCalls.cmake
        DEPENDS ${manifest} ${VELTO_ROOT}/cmake/GenerateInternalCalls.cmake
        COMMENT "Generating the internal-call list of ${manifest}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()

# The module graph. Each unit is a set of folders whose sources may include
# each other's headers: a module group's folders (kind library), their Tests/
# folders (kind tests, built into the group's test executables), a folder of
# fuzz targets (kind fuzz), of programs (kind program) or of a test helper
# library (kind helpers). Every kind but library may include the helpers
# (tests and fuzz folders) of the libraries it depends on. A unit's
# dependencies are what its targets link, read when every descriptor has been
# read, plus those declared for targets this configuration does not make.
#
# velto_graph_unit(<unit> <kind> <library the tests are of, or "">
#                  [FOLDERS <dir>...] [TARGETS <target>...] [DEPENDS <unit>...])
function(velto_graph_unit unit kind of)
    cmake_parse_arguments(ARG "" "" "FOLDERS;TARGETS;DEPENDS" ${ARGN})
    get_property(known GLOBAL PROPERTY VELTO_UNIT_${unit}_KIND SET)
    if(NOT known)
        set_property(GLOBAL APPEND PROPERTY VELTO_GRAPH_UNITS ${unit})
        set_property(GLOBAL PROPERTY VELTO_UNIT_${unit}_KIND ${kind})
        set_property(GLOBAL PROPERTY VELTO_UNIT_${unit}_OF "${of}")
        file(RELATIVE_PATH descriptor ${VELTO_ROOT} ${CMAKE_CURRENT_LIST_FILE})
        set_property(GLOBAL PROPERTY VELTO_UNIT_${unit}_FILE ${descriptor})
    endif()
    set_property(GLOBAL APPEND PROPERTY VELTO_UNIT_${unit}_FOLDERS ${ARG_FOLDERS})
    set_property(GLOBAL APPEND PROPERTY VELTO_UNIT_${unit}_TARGETS ${ARG_TARGETS})
    set_property(GLOBAL APPEND PROPERTY VELTO_UNIT_${unit}_DEPENDS ${ARG_DEPENDS})
    if(kind STREQUAL "library" OR kind STREQUAL "helpers")
        foreach(target IN LISTS ARG_TARGETS)
            set_property(GLOBAL PROPERTY VELTO_TARGET_UNIT_${target} ${unit})
        endforeach()
    endif()
endfunction()

# velto_library_folders(<target> <dir>...)
# Makes the folders of a test helper library made without velto_module_group
# (a test double shared by several test executables) a unit of the graph
# (kind helpers: like tests, it may use the tests' helpers of the modules it
# links).
function(velto_library_folders target)
    velto_graph_unit(${target} helpers "" FOLDERS ${ARGN} TARGETS ${target})
endfunction()

# velto_fuzz_helpers(<dir> OF <library> [LINK <target>...])
# Makes a folder of headers that fuzz targets of the modules above <library>
# share a unit of the graph (kind fuzz, like the fuzz targets' own folders).
function(velto_fuzz_helpers folder)
    cmake_parse_arguments(ARG "" "OF" "LINK" ${ARGN})
    velto_graph_unit(fuzz:${folder} fuzz ${ARG_OF} FOLDERS ${folder} DEPENDS ${ARG_OF} ${ARG_LINK})
endfunction()

# velto_program_folders(<unit> FOLDERS <dir>... TARGETS <target>...)
# Makes the folders of programs (or benchmarks) a unit of the graph; their
# sources include what the targets link.
function(velto_program_folders unit)
    cmake_parse_arguments(ARG "" "" "FOLDERS;TARGETS" ${ARGN})
    velto_graph_unit(${unit} program "" FOLDERS ${ARG_FOLDERS} TARGETS ${ARG_TARGETS})
endfunction()

# velto_fuzz_target(<name> SOURCES <file>... LINK <target>...
#                   [RSS_LIMIT_MB <n>] [MALLOC_LIMIT_MB <n>])
# A libFuzzer target of the calling folder (clang only; made when
# VELTO_BUILD_FUZZERS is on, declared in the module graph always). test.sh
# runs each target listed in fuzz-targets.txt in the build folder with its
# limits: RSS_LIMIT_MB (default 2048) and, when given, MALLOC_LIMIT_MB (the
# largest single allocation its input may justify).
function(velto_fuzz_target name)
    cmake_parse_arguments(ARG "" "RSS_LIMIT_MB;MALLOC_LIMIT_MB" "SOURCES;LINK" ${ARGN})
    file(RELATIVE_PATH folder ${VELTO_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
    # Its folder's helpers serve the fuzz targets above its first library.
    list(GET ARG_LINK 0 first)
    velto_graph_unit(fuzz:${folder} fuzz ${first} FOLDERS ${folder} DEPENDS ${ARG_LINK})
    if(NOT VELTO_BUILD_FUZZERS)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(NOT ARG_RSS_LIMIT_MB)
        set(ARG_RSS_LIMIT_MB 2048)
    endif()
    set(line "${folder}/${name} -rss_limit_mb=${ARG_RSS_LIMIT_MB}")
    if(ARG_MALLOC_LIMIT_MB)
        string(APPEND line " -malloc_limit_mb=${ARG_MALLOC_LIMIT_MB}")
    endif()
    set_property(GLOBAL APPEND PROPERTY VELTO_FUZZ_LINES "${line}")
endfunction()

# Writes module-graph.txt (read by scripts/check-layers.sh) and, with the
# fuzzers on, fuzz-targets.txt (one target a line: its path in the build
# folder, then its libFuzzer limits), when their text changes (called once,
# after every descriptor).
function(velto_write_module_graph)
    get_property(units GLOBAL PROPERTY VELTO_GRAPH_UNITS)
    set(text "# The module graph, written by the configure from the module descriptors\n")
    string(APPEND text "# (cmake/Velto.cmake); read by scripts/check-layers.sh.\n")
    string(APPEND text "# unit <name> <kind> <library of its tests or -> <descriptor file>\n")
    string(APPEND text "# folder <dir> <unit>\n# depends <unit> <unit>...\n")
    string(APPEND text "# seams <unit> <seam>... (what it installs into or fills)\n# benchmarks <unit> <file>...\n")
    foreach(unit IN LISTS units)
        get_property(kind GLOBAL PROPERTY VELTO_UNIT_${unit}_KIND)
        get_property(of GLOBAL PROPERTY VELTO_UNIT_${unit}_OF)
        get_property(descriptor GLOBAL PROPERTY VELTO_UNIT_${unit}_FILE)
        get_property(folders GLOBAL PROPERTY VELTO_UNIT_${unit}_FOLDERS)
        get_property(targets GLOBAL PROPERTY VELTO_UNIT_${unit}_TARGETS)
        get_property(links GLOBAL PROPERTY VELTO_UNIT_${unit}_DEPENDS)
        foreach(target IN LISTS targets)
            if(NOT TARGET ${target})
                continue()
            endif()
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(linked ${target} INTERFACE_LINK_LIBRARIES)
            else()
                get_target_property(linked ${target} LINK_LIBRARIES)
            endif()
            if(linked)
                list(APPEND links ${linked})
            endif()
        endforeach()
        set(depends "")
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            get_property(linked_unit GLOBAL PROPERTY VELTO_TARGET_UNIT_${link})
            if(linked_unit AND NOT linked_unit STREQUAL unit)
                list(APPEND depends ${linked_unit})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES depends)
        if(NOT of)
            set(of "-")
        endif()
        string(APPEND text "unit ${unit} ${kind} ${of} ${descriptor}\n")
        list(REMOVE_DUPLICATES folders)
        foreach(folder IN LISTS folders)
            string(APPEND text "folder ${folder} ${unit}\n")
        endforeach()
        if(depends)
            list(JOIN depends " " depends)
            string(APPEND text "depends ${unit} ${depends}\n")
        endif()
        get_property(seams GLOBAL PROPERTY VELTO_UNIT_${unit}_SEAMS)
        if(seams)
            list(JOIN seams " " seams)
            string(APPEND text "seams ${unit} ${seams}\n")
        endif()
        get_property(benchmarks GLOBAL PROPERTY VELTO_UNIT_${unit}_BENCHMARKS)
        if(benchmarks)
            list(JOIN benchmarks " " benchmarks)
            string(APPEND text "benchmarks ${unit} ${benchmarks}\n")
        endif()
    endforeach()
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/module-graph.txt CONTENT "${text}")
    if(VELTO_BUILD_FUZZERS)
        get_property(lines GLOBAL PROPERTY VELTO_FUZZ_LINES)
        list(JOIN lines "\n" fuzz_text)
        file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${fuzz_text}\n")
    endif()
endfunction()

# The modules a target reaches through what it links (memoised).
function(velto_linked_closure target result)
    get_property(done GLOBAL PROPERTY VELTO_CLOSURE_DONE_${target} SET)
    if(done)
        get_property(closure GLOBAL PROPERTY VELTO_CLOSURE_${target})
        set(${result} "${closure}" PARENT_SCOPE)
        return()
    endif()
    set_property(GLOBAL PROPERTY VELTO_CLOSURE_DONE_${target} TRUE)
    set(closure "")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(linked ${target} INTERFACE_LINK_LIBRARIES)
    else()
        get_target_property(linked ${target} LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS linked)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        get_property(is_unit GLOBAL PROPERTY VELTO_TARGET_UNIT_${link} SET)
        if(NOT is_unit OR NOT TARGET ${link})
            continue()
        endif()
        list(APPEND closure ${link})
        velto_linked_closure(${link} below)
        list(APPEND closure ${below})
    endforeach()
    list(REMOVE_DUPLICATES closure)
    set_property(GLOBAL PROPERTY VELTO_CLOSURE_${target} "${closure}")
    set(${result} "${closure}" PARENT_SCOPE)
endfunction()

# The names an internal-call manifest lists and how many of them name a
# native function (cmake/GenerateInternalCalls.cmake's form).
function(velto_count_manifest manifest listed_result bound_result)
    # The counts are the configure's: a manifest edited since configures
    # again, so they never lag the registration lists the build makes from it.
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
    file(STRINGS "${manifest}" lines)
    set(listed 0)
    set(bound 0)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        math(EXPR listed "${listed} + 1")
        string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
        list(LENGTH fields field_count)
        if(field_count EQUAL 3)
            math(EXPR bound "${bound} + 1")
        endif()
    endforeach()
    set(${listed_result} ${listed} PARENT_SCOPE)
    set(${bound_result} ${bound} PARENT_SCOPE)
endfunction()

# The modules in the order of the module graph: each after every module of
# the list it reaches; otherwise by name, so that where a descriptor sits or
# which folder is read first changes no order.
function(velto_graph_order modules result)
    set(ordered "")
    set(left ${modules})
    list(SORT left)
    while(left)
        set(placed "")
        foreach(module IN LISTS left)
            velto_linked_closure(${module} reached)
            set(ready TRUE)
            foreach(other IN LISTS left)
                if(NOT other STREQUAL module AND other IN_LIST reached)
                    set(ready FALSE)
                endif()
            endforeach()
            if(ready)
                set(placed ${module})
                break()
            endif()
        endforeach()
        if(NOT placed)
            # A cycle: the include check names it; keep the names' order.
            list(GET left 0 placed)
        endif()
        list(APPEND ordered ${placed})
        list(REMOVE_ITEM left ${placed})
    endwhile()
    set(${result} "${ordered}" PARENT_SCOPE)
endfunction()

# The engine's managed assemblies: every module whose descriptor names an
# ASSEMBLY, in graph order (a module after the modules it reaches, so after
# the modules its classes derive from), written once into
# EngineModuleAssemblies.gen.cpp and compiled into the engine's assembly list
# (ScriptingApi/EngineAssemblies/EngineAssemblies.h: GetEngineModuleAssemblies),
# which links the modules. Called once, after every descriptor.
function(velto_compose_assemblies)
    if(NOT TARGET VeltoScriptingApiEngineAssemblies)
        return()
    endif()
    get_property(modules GLOBAL PROPERTY VELTO_ASSEMBLY_MODULES)
    foreach(module IN LISTS modules)
        velto_linked_closure(${module} below)
        if("VeltoScriptingApiEngineAssemblies" IN_LIST below)
            message(FATAL_ERROR "${module}: a module with an assembly lies below the engine's assembly list "
                "(VeltoScriptingApiEngineAssemblies), which lists it; it reaches the list")
        endif()
    endforeach()
    if(modules)
        target_link_libraries(VeltoScriptingApiEngineAssemblies PUBLIC ${modules})
    endif()
    velto_graph_order("${modules}" ordered)
    set(includes "")
    set(entries "")
    foreach(module IN LISTS ordered)
        get_property(assembly GLOBAL PROPERTY VELTO_ASSEMBLY_${module})
        list(GET assembly 0 header)
        list(GET assembly 1 registration)
        string(APPEND includes "#include \"${header}\"\n")
        string(APPEND entries "        ${registration},\n")
    endforeach()
    list(LENGTH ordered count)
    set(text "// Written by the configure (velto_compose_assemblies, cmake/Velto.cmake) from
// the module descriptors: the engine modules' managed assemblies, in graph order.
#include \"ScriptingApi/EngineAssemblies/EngineAssemblies.h\"
${includes}
namespace VeltoEngine
{
std::span<const managed::AssemblyRegistration> GetEngineModuleAssemblies()
{
    // Made on first use: the registrations are defined in other units.
    static const managed::AssemblyRegistration assemblies[] = {
${entries}    };
    return assemblies;
}
} // namespace VeltoEngine
")
    if(count EQUAL 0)
        set(text "// Written by the configure (velto_compose_assemblies, cmake/Velto.cmake): no
// module names an assembly.
#include \"ScriptingApi/EngineAssemblies/EngineAssemblies.h\"

namespace VeltoEngine
{
std::span<const managed::AssemblyRegistration> GetEngineModuleAssemblies()
{
    return {};
}
} // namespace VeltoEngine
")
    endif()
    set(list_file ${CMAKE_BINARY_DIR}/EngineModuleAssemblies.gen.cpp)
    file(CONFIGURE OUTPUT ${list_file} CONTENT "${text}")
    target_sources(VeltoScriptingApiEngineAssemblies PRIVATE ${list_file})
endfunction()

# The data maker's asset kinds: every module whose descriptor names
# ASSET_KINDS, in graph order (the data maker's own last, since it links the
# others), each module's in the order its descriptor gives, written once into
# AssetKindList.gen.cpp and compiled into the data maker's library
# (RegisterBuiltinAssetKinds, Tools/BundleMaker/KindRegistry/AssetKinds.h),
# which links the modules. Called once, after every descriptor.
function(velto_compose_asset_kinds)
    if(NOT TARGET BundleMakerLib)
        return()
    endif()
    get_property(modules GLOBAL PROPERTY VELTO_ASSET_KIND_MODULES)
    set(linked "")
    foreach(module IN LISTS modules)
        if(module STREQUAL "BundleMakerLib")
            continue()
        endif()
        velto_linked_closure(${module} below)
        if("BundleMakerLib" IN_LIST below)
            message(FATAL_ERROR "${module}: a module with asset kinds lies below the data maker (BundleMakerLib), "
                "which registers them; it reaches the data maker")
        endif()
        list(APPEND linked ${module})
    endforeach()
    if(linked)
        target_link_libraries(BundleMakerLib PUBLIC ${linked})
    endif()
    velto_graph_order("${modules}" ordered)
    set(includes "")
    set(calls "")
    foreach(module IN LISTS ordered)
        get_property(kinds GLOBAL PROPERTY VELTO_ASSET_KINDS_${module})
        list(LENGTH kinds words)
        set(index 0)
        while(index LESS words)
            list(GET kinds ${index} header)
            math(EXPR index "${index} + 1")
            list(GET kinds ${index} function)
            math(EXPR index "${index} + 1")
            string(APPEND includes "#include \"${header}\"\n")
            string(APPEND calls "        ${function}();\n")
        endwhile()
    endforeach()
    set(text "// Written by the configure (velto_compose_asset_kinds, cmake/Velto.cmake) from
// the module descriptors: the data maker's asset kinds, in graph order.
#include \"Tools/BundleMaker/KindRegistry/AssetKinds.h\"
${includes}
void RegisterBuiltinAssetKinds()
{
    static const bool registered = []
    {
${calls}        return true;
    }();
    (void)registered;
}
")
    set(list_file ${CMAKE_BINARY_DIR}/AssetKindList.gen.cpp)
    file(CONFIGURE OUTPUT ${list_file} CONTENT "${text}")
    target_sources(BundleMakerLib PRIVATE ${list_file})
endfunction()

# The player's composition: every module whose descriptor names a
# registration function or an internal-call manifest, in the order of the
# module graph (a module after every module it reaches; otherwise by name, so
# that where a descriptor sits or which folder is read first changes no
# start-up order), written once into ModuleComposition.gen.cpp and
# compiled into start-up (Runtime/Misc/Startup/ModuleComposition.h), which
# links the modules. Called once, after every descriptor.
function(velto_compose_player)
    get_property(modules GLOBAL PROPERTY VELTO_COMPOSED_MODULES)
    # Every module with a manifest of its own lies below the bindings module,
    # which links it and registers its calls with its own for test
    # environments (RegisterEngineNativeCalls, below). Before any order is
    # worked out, so that the bindings module's closure holds the links.
    set(called "")
    foreach(module IN LISTS modules)
        get_property(manifest GLOBAL PROPERTY VELTO_INTERNAL_CALLS_${module})
        if(manifest AND TARGET VeltoExport)
            velto_linked_closure(${module} below)
            if(module STREQUAL "VeltoExport" OR "VeltoExport" IN_LIST below)
                message(FATAL_ERROR "${module}: a module with internal calls of its own lies below the bindings module "
                    "(VeltoExport), which registers them for test environments; it reaches VeltoExport")
            endif()
            list(APPEND called ${module})
        endif()
    endforeach()
    if(called)
        target_link_libraries(VeltoExport PUBLIC ${called})
    endif()
    velto_graph_order("${modules}" ordered)

    set(includes "")
    set(declarations "")
    set(entries "")
    # The calls the manifests list and bind: the bindings module's and every
    # composed module's.
    set(listed_calls 0)
    set(bound_calls 0)
    if(TARGET VeltoExport)
        velto_count_manifest(${VELTO_ROOT}/Runtime/Export/InternalCallManifest.txt listed_calls bound_calls)
    endif()
    foreach(module IN LISTS ordered)
        get_property(startup GLOBAL PROPERTY VELTO_STARTUP_${module})
        get_property(manifest GLOBAL PROPERTY VELTO_INTERNAL_CALLS_${module})
        if(manifest)
            velto_count_manifest(${manifest} listed bound)
            math(EXPR listed_calls "${listed_calls} + ${listed}")
            math(EXPR bound_calls "${bound_calls} + ${bound}")
        endif()
        set(registration "&RegisterNoModuleParts")
        if(startup)
            list(GET startup 0 header)
            list(GET startup 1 function)
            string(APPEND includes "#include \"${header}\"\n")
            set(registration "&${function}")
        endif()
        if(manifest)
            # Compiled into the module's library (velto_module_group).
            string(APPEND declarations "VELTO_MODULE_INTERNAL_CALLS(${module})\n")
            set(native_calls "&velto_module_calls_${module}::RegisterAllNativeCalls, &velto_module_calls_${module}::GetInternalCallManifest")
        else()
            set(native_calls "nullptr, nullptr")
        endif()
        string(APPEND entries "    {\"${module}\", ${registration}, ${native_calls}},\n")
    endforeach()
    list(LENGTH ordered count)
    if(count EQUAL 0)
        set(entries "    {nullptr, nullptr, nullptr, nullptr},\n")
    endif()
    set(text "// Written by the configure (velto_compose_player, cmake/Velto.cmake) from the
// module descriptors: the player's modules with start-up parts, in graph order.
#include \"Runtime/Scripting/InternalCallManifest.h\"
#include \"Runtime/Misc/Startup/ModuleComposition.h\"
${includes}
${declarations}
namespace
{
[[maybe_unused]] void RegisterNoModuleParts(ModuleRegistration&) {}

const ComposedModule kComposedModules[] = {
${entries}};
} // namespace

const ComposedModule* GetComposedModules(size_t& count)
{
    count = ${count};
    return kComposedModules;
}

ComposedInternalCallCounts GetComposedInternalCallCounts()
{
    return {${listed_calls}, ${bound_calls}};
}
")
    set(composition ${CMAKE_BINARY_DIR}/ModuleComposition.gen.cpp)
    file(CONFIGURE OUTPUT ${composition} CONTENT "${text}")
    target_sources(VeltoStartup PRIVATE ${composition})
    if(ordered)
        target_link_libraries(VeltoStartup PUBLIC ${ordered})
    endif()

    # The bindings module's registration of every internal call
    # (RegisterEngineNativeCalls, Runtime/Export/RegisterInternalCalls.h): its
    # own manifest's, then those of the modules with a manifest of their own
    # (linked above), in the order above. Test environments and tools that
    # run managed code call it, so that a module's manifest is registered
    # there without a line of their own.
    if(NOT TARGET VeltoExport)
        return()
    endif()
    set(declarations "")
    set(calls "")
    foreach(module IN LISTS ordered)
        if(module IN_LIST called)
            string(APPEND declarations "VELTO_MODULE_INTERNAL_CALLS(${module})\n")
            string(APPEND calls "    velto_module_calls_${module}::RegisterAllNativeCalls();\n")
        endif()
    endforeach()
    set(text "// Written by the configure (velto_compose_player, cmake/Velto.cmake) from the
// module descriptors: the internal calls of the bindings module and of the
// modules with manifests of their own that it links, in graph order.
#include \"Runtime/Export/RegisterInternalCalls.h\"

${declarations}
void RegisterEngineNativeCalls()
{
    RegisterAllNativeCalls();
${calls}}
")
    set(engine_calls ${CMAKE_BINARY_DIR}/EngineNativeCalls.gen.cpp)
    file(CONFIGURE OUTPUT ${engine_calls} CONTENT "${text}")
    target_sources(VeltoExport PRIVATE ${engine_calls})
endfunction()
