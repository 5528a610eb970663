# Compile flags shared by every target.
# The runtime's single-precision and rounding rules are exact: no contraction
# into fused multiply-adds, no fast-math, no host-specific instruction sets.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -ffp-contract=off -fno-strict-aliasing)

if(PKX_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # -fno-var-tracking-assignments: at -O1 the tracking of where each local
  # variable lives costs about half of every compile here, and only a debugger
  # stepping through optimised code would miss it. The code generated is the
  # same, and the line tables that sanitizer reports print stay complete.
  add_compile_options(${_san} -O1 -g -fno-var-tracking-assignments)
  # Linked at a fixed address: the sanitizers' per-check data holds over a
  # million pointers that a position-independent executable must relocate at
  # every start, and the tests start one process per test.
  add_link_options(${_san} -no-pie)
  add_compile_definitions(PKX_SANITIZE=1)
  set(PKX_REPLACE_GLOBAL_NEW OFF CACHE BOOL "" FORCE)
endif()
if(PKX_FUZZ)
  # The fuzz targets' build (clang only): every library gets the fuzzer's
  # coverage hooks and both sanitizers; only the targets link libFuzzer's main.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PKX_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_san} -fsanitize=fuzzer-no-link -O1 -gline-tables-only)
  add_link_options(${_san})
  add_compile_definitions(PKX_SANITIZE=1 PKX_FUZZ=1)
  set(PKX_REPLACE_GLOBAL_NEW OFF CACHE BOOL "" FORCE)
endif()
if(PKX_TSAN)
  add_compile_options(-fsanitize=thread -O1 -g -fno-var-tracking-assignments)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(PKX_TSAN=1)
  set(PKX_REPLACE_GLOBAL_NEW OFF CACHE BOOL "" FORCE)
endif()
if(PKX_REPLACE_GLOBAL_NEW)
  add_compile_definitions(PKX_REPLACE_GLOBAL_NEW=1)
endif()
