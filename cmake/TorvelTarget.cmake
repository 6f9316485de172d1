# One place for the flags every Torvel target gets: strict warnings and, on request,
# the sanitizers.
function(torvel_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 reports impossible overlaps in inlined std::string concatenation when optimising
    # (a known false positive of -Wrestrict); it says nothing about our code.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TORVEL_FUZZ)
    # Everything is instrumented for the fuzzer; only the fuzz targets link its main.
    target_compile_options(${target} PRIVATE -g -O1 -fsanitize=fuzzer-no-link,address,undefined
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  elseif(TORVEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
