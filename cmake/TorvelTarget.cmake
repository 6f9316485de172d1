# One place for the flags every Torvel target gets: strict warnings and, on request,
# the sanitizers.
function(torvel_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(TORVEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
