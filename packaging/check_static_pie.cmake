# After linking doduv with DODUV_STATIC_PIE: the binary must be a static PIE (no program
# interpreter, no shared library needed, a dynamic section for its own relocations) and must
# run. A compiler that quietly links it dynamically fails the build here, not at a user's.
#   cmake -DBINARY=path/to/doduv -DREADELF=readelf -P check_static_pie.cmake
if(NOT READELF)
  set(READELF readelf)
endif()
execute_process(COMMAND ${READELF} -l -d ${BINARY} OUTPUT_VARIABLE elf RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} cannot read ${BINARY}")
endif()
if(elf MATCHES "INTERP" OR elf MATCHES "\\(NEEDED\\)")
  message(FATAL_ERROR "${BINARY} is not a static PIE: it has a program interpreter or needs shared libraries")
endif()
if(NOT elf MATCHES "Elf file type is DYN")
  message(FATAL_ERROR "${BINARY} is not position independent")
endif()
execute_process(COMMAND ${BINARY} --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${BINARY} --version ended with ${rc}")
endif()
