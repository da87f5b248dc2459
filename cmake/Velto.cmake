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

set(VELTO_ROOT ${CMAKE_SOURCE_DIR})

# CTest runs each GoogleTest test as a test of its own (handy for ctest -R),
# or, with this off, each test executable whole in VELTO_TEST_SHARDS shards
# (what test.sh does: far fewer processes).
option(VELTO_CTEST_PER_TEST "One CTest test per GoogleTest test" ON)
set(VELTO_TEST_SHARDS 4 CACHE STRING "Shards per test executable when VELTO_CTEST_PER_TEST is off")

# velto_module_group(<target> FOLDERS <dir>... [DEPENDS <target>...] [PRIVATE_DEPENDS <target>...])
function(velto_module_group target)
    cmake_parse_arguments(ARG "" "" "FOLDERS;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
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
    add_library(${target} STATIC)
    velto_add_sources(${target} ${sources})
    target_include_directories(${target} PUBLIC ${VELTO_ROOT})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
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

function(velto_test_executable name library)
    add_executable(${name})
    velto_add_sources(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE ${library} GTest::gtest GTest::gmock GTest::gtest_main)
    # Test code is compiled unoptimised in Debug builds: under the sanitizers the
    # optimiser spends most of its time on GoogleTest's expansions, and the
    # libraries under test keep their own level.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
    set(labels ${library})
    if(name MATCHES "StressTests$")
        list(APPEND labels stress)
        set_property(GLOBAL APPEND PROPERTY VELTO_STRESS_TARGETS ${name})
    endif()
    if(NOT VELTO_CTEST_PER_TEST)
        # Whole runs in GoogleTest's shards: one process per shard instead of
        # one per test, whose start-up under the sanitizers costs more than
        # most tests.
        math(EXPR last "${VELTO_TEST_SHARDS} - 1")
        foreach(shard RANGE ${last})
            add_test(NAME ${name}.shard${shard} COMMAND ${name})
            set_tests_properties(${name}.shard${shard} PROPERTIES LABELS "${labels}"
                ENVIRONMENT "GTEST_TOTAL_SHARDS=${VELTO_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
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
