# Turns an internal-call manifest into the registration list: one thunk per
# name with a native function, each a single RegisterNativeCall, run in the
# manifest's order; names without a function stay in the table, unregistered.
#
# cmake -DMANIFEST=<file> -DOUTPUT=<file.cpp> [-DNAMESPACE=<name>] -P GenerateInternalCalls.cmake
#
# A manifest line: the full managed name, optionally followed by the native
# function and the header that declares it. Lines starting with '#' are
# comments. The build fails on a malformed name, a name given twice, a class
# out of case-insensitive order or a class split in two runs.
cmake_minimum_required(VERSION 3.25)
if(NOT MANIFEST OR NOT OUTPUT)
    message(FATAL_ERROR "GenerateInternalCalls.cmake: MANIFEST and OUTPUT are required")
endif()

file(STRINGS "${MANIFEST}" lines)
set(headers "")
set(thunks "")
set(entries "")
set(names "")
set(previous_class "")
set(previous_key "")
set(finished_classes "")
set(index 0)
set(line_number 0)
foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
        continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields field_count)
    list(GET fields 0 name)
    if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_.]*(/[A-Za-z_][A-Za-z0-9_]*)*::[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "${MANIFEST}: \"${name}\" is not a full managed name (Namespace.Class::Method)")
    endif()
    if(NOT (field_count EQUAL 1 OR field_count EQUAL 3))
        message(FATAL_ERROR "${MANIFEST}: \"${line}\": a name takes either nothing or a function and its header")
    endif()
    if("${name}" IN_LIST names)
        message(FATAL_ERROR "${MANIFEST}: \"${name}\" is listed twice")
    endif()
    list(APPEND names "${name}")

    string(REGEX REPLACE "::.*$" "" class "${name}")
    if(NOT class STREQUAL previous_class)
        string(TOLOWER "${class}" key)
        if("${class}" IN_LIST finished_classes)
            message(FATAL_ERROR "${MANIFEST}: the calls of ${class} are split; keep a class's calls together")
        endif()
        if(NOT previous_key STREQUAL "" AND key STRLESS previous_key)
            message(FATAL_ERROR "${MANIFEST}: ${class} comes after ${previous_class}; classes go in order ignoring case")
        endif()
        list(APPEND finished_classes "${previous_class}")
        set(previous_class "${class}")
        set(previous_key "${key}")
    endif()

    if(field_count EQUAL 3)
        list(GET fields 1 function)
        list(GET fields 2 header)
        if(NOT "${header}" IN_LIST headers)
            list(APPEND headers "${header}")
        endif()
        string(APPEND thunks "void RegisterInternalCall${index}()\n{\n    RegisterNativeCall(\"${name}\", &${function});\n}\n")
        string(APPEND entries "    {\"${name}\", &RegisterInternalCall${index}},\n")
    else()
        string(APPEND entries "    {\"${name}\", nullptr},\n")
    endif()
    math(EXPR index "${index} + 1")
endforeach()

set(includes "")
foreach(header IN LISTS headers)
    string(APPEND includes "#include \"${header}\"\n")
endforeach()
if(entries STREQUAL "")
    set(entries "    {nullptr, nullptr},\n")
    set(entry_count 0)
else()
    set(entry_count ${index})
endif()
set(open_namespace "")
set(close_namespace "")
if(NAMESPACE)
    set(open_namespace "namespace ${NAMESPACE}\n{\n")
    set(close_namespace "} // namespace ${NAMESPACE}\n")
endif()

# A module's list (in its namespace) needs only the entry's form; the bindings
# module's declares its own two functions.
set(declaring_header "Runtime/Export/RegisterInternalCalls.h")
if(NAMESPACE)
    set(declaring_header "Runtime/Scripting/InternalCallManifest.h")
endif()
set(text "// Written by cmake/GenerateInternalCalls.cmake from the internal-call manifest.
#include \"${declaring_header}\"
#include \"Runtime/Scripting/NativeCallRegistration.h\"
${includes}
${open_namespace}namespace
{
${thunks}
const InternalCallManifestEntry kInternalCallManifest[] = {
${entries}};
} // namespace

const InternalCallManifestEntry* GetInternalCallManifest(size_t& count)
{
    count = ${entry_count};
    return kInternalCallManifest;
}

void RegisterAllNativeCalls()
{
    for (const InternalCallManifestEntry& entry : kInternalCallManifest)
        if (entry.registerCall != nullptr)
            entry.registerCall();
}
${close_namespace}")
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${text}" @ONLY)
