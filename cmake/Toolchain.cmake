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

# GCC 12's optimiser reports overlaps, overflows and unset members inside inlined standard-string,
# Boost and RapidXML code that cannot happen (false positives of that release, only when
# optimising); they drown the warnings of our own code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict> $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overflow>
    $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overread> $<$<NOT:$<CONFIG:Debug>>:-Wno-maybe-uninitialized>)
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

# Collects the sources of a source folder (recursively) into a static library.
function(tarsyn_static_library target)
  cmake_parse_arguments(ARG "" "" "DIRS" ${ARGN})
  set(srcs)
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
endfunction()
