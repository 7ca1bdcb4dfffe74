# The libFuzzer build: every library is compiled with the fuzzer's coverage instrumentation and
# with AddressSanitizer and UndefinedBehaviorSanitizer; only the fuzz targets of tests/fuzz are
# built on top (the gtest suite and the benchmarks run in the GCC configurations). It needs
# clang:
#
#   cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DOVLOV_FUZZ=ON
#
# scripts/fuzz.sh configures, builds and runs it.
option(OVLOV_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)

if(OVLOV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OVLOV_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(OVLOV_SANITIZE)
    message(FATAL_ERROR "OVLOV_FUZZ already builds with the sanitizers: leave OVLOV_SANITIZE off")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  # Shared libraries are linked without a runtime of their own: the sanitizers' and the
  # fuzzer's come statically with each fuzz target (ovlov_add_fuzzer).
  add_link_options(-fsanitize=address,undefined)
  set(BUILD_TESTING OFF)
  set(CMAKE_DISABLE_FIND_PACKAGE_benchmark ON)
  # The targets use what every folder defines, so they are read once the top level is done
  # (included: a deferred call cannot add a folder).
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL include
                 ${PROJECT_SOURCE_DIR}/tests/fuzz/CMakeLists.txt)
endif()
