# The libFuzzer harnesses (fuzz/), built only when ORVI_BUILD_FUZZERS is on, with clang. The whole
# tree is then instrumented, so the harnesses link the very libraries the application and the
# development service use; scripts/fuzz configures such a build in build-fuzz.
option(ORVI_BUILD_FUZZERS "Build the libFuzzer harnesses (clang only)" OFF)
if(ORVI_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVI_BUILD_FUZZERS needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # clang 14 cannot emit the function-type check's prologue for the split parts of a coroutine
  # ("Cannot represent a difference across sections"), so that one check is left out.
  set(ORVI_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=all)
  add_compile_options(-fsanitize=fuzzer-no-link ${ORVI_FUZZ_SANITIZERS} -fno-omit-frame-pointer -O1 -g)
  add_link_options(${ORVI_FUZZ_SANITIZERS})
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/fuzz)
endif()
