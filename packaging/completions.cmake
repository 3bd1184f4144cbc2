# Run at build time on the doduv just built: its bash, zsh and fish completion scripts, as
# the program writes them from its own tables, each under the name its shell looks for.
#   cmake -DBINARY=path/to/doduv [-DEMULATOR=...] -DOUT=dir -P completions.cmake
# EMULATOR runs a binary built for another machine (CMAKE_CROSSCOMPILING_EMULATOR).
# A sanitized build's leak check has nothing to say about a run this short.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
file(MAKE_DIRECTORY ${OUT})
foreach(pair bash:doduv zsh:_doduv fish:doduv.fish)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 shell)
  list(GET pair 1 name)
  execute_process(COMMAND ${EMULATOR} ${BINARY} --completion ${shell}
    OUTPUT_FILE ${OUT}/${name}.new RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${BINARY} --completion ${shell} ended with ${rc}")
  endif()
  file(RENAME ${OUT}/${name}.new ${OUT}/${name})
endforeach()
