# Compiler settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Our own code builds without warnings; third-party headers are included as SYSTEM.
set(TARSYN_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(TARSYN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # GCC reports false positives from instrumented standard-library code.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
  # Every test case starts its program anew. As position-independent executables, the programs
  # spent most of their start applying millions of relocations to the sanitizers' per-check
  # records; linked at a fixed address they have none.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# The hosting runs audio, part render, timer and editor threads together; ThreadSanitizer checks
# what they share. It cannot be combined with AddressSanitizer.
if(TARSYN_TSAN)
  if(TARSYN_SANITIZE)
    message(FATAL_ERROR "TARSYN_TSAN and TARSYN_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized> $<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
  add_link_options(-fsanitize=thread)
endif()

# Every library a fuzz target links gets libFuzzer's coverage counters and both sanitizers; only
# the fuzz programs themselves link libFuzzer's main.
if(TARSYN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARSYN_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# GCC 12's optimiser reports overlaps, overflows, out-of-bounds copies and unset members inside
# inlined standard-string, Boost and RapidXML code that cannot happen (false positives of that
# release, only when optimising: string concatenations inlined into our callers); they drown the
# warnings of our own code. The sanitizer build checks the same accesses at run time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict> $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overflow>
    $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overread> $<$<NOT:$<CONFIG:Debug>>:-Wno-maybe-uninitialized>
    $<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds>)
endif()

# Every floating-point operation rounds as written: no fused multiply-adds behind the code's back,
# so that a signal does not depend on the processor, the optimiser or the path through a loop.
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-ffp-contract=off>)

# Hidden by default: the engine library exports its entry points and nothing else.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Adds the project's warning flags to a target.
function(tarsyn_target_warnings target)
  target_compile_options(${target} PRIVATE ${TARSYN_WARNINGS})
endfunction()

# Unity builds: each library and test program compiles its sources in batches of this many per
# translation unit, which cuts the cost of the headers they share; a change rebuilds one batch.
set(TARSYN_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch (0 turns unity builds off)")

# Turns on unity batches and the shared precompiled headers for a target of ours, unless it asks
# for NO_UNITY or NO_PCH. A single source that cannot share a batch (a file-local name clashing
# with a neighbour's, a macro it leaves defined) sets SKIP_UNITY_BUILD_INCLUSION on itself.
function(tarsyn_target_build_cost target)
  cmake_parse_arguments(ARG "NO_UNITY;NO_PCH" "" "" ${ARGN})
  if(NOT ARG_NO_UNITY AND TARSYN_UNITY_BATCH_SIZE GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TARSYN_UNITY_BATCH_SIZE})
    # A batch includes its sources, so GCC takes their file-local types for a header's.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(NOT ARG_NO_PCH)
    target_precompile_headers(${target} PRIVATE ${TARSYN_PRECOMPILED_HEADERS})
  endif()
endfunction()

# The standard headers nearly every source of ours includes, parsed once per target.
set(TARSYN_PRECOMPILED_HEADERS <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <map> <memory>
  <string> <string_view> <utility> <vector>)

# Collects the sources of source folders (recursively), or takes the sources given, into a static
# library with unity batches and precompiled headers (NO_UNITY, NO_PCH opt out).
function(tarsyn_static_library target)
  cmake_parse_arguments(ARG "NO_UNITY;NO_PCH" "" "DIRS;SOURCES" ${ARGN})
  set(srcs ${ARG_SOURCES})
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    # An area with no sources yet still gives a linkable target.
    set(srcs "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${target} STATIC ${srcs})
  tarsyn_target_warnings(${target})
  set(options)
  if(ARG_NO_UNITY)
    list(APPEND options NO_UNITY)
  endif()
  if(ARG_NO_PCH)
    list(APPEND options NO_PCH)
  endif()
  tarsyn_target_build_cost(${target} ${options})
endfunction()
