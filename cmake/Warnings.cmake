function(sondel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
  # Clang knows no -Wshadow=local, and an unknown warning option is itself a warning.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
  if(SONDEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
