# Run by cpack on the staged files, before they are packed: what Debian asks of every
# package and a plain install does not give. The man page is compressed, the licence is
# the copyright file, and the changelog lies beside it, compressed too.
find_program(GZIP gzip REQUIRED)

# Where an install destination, relative to the prefix or absolute, lies in the staging tree.
function(staged destination out)
  if(IS_ABSOLUTE "${destination}")
    set(${out} "${CPACK_TEMPORARY_DIRECTORY}${destination}" PARENT_SCOPE)
  else()
    set(${out} "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${destination}" PARENT_SCOPE)
  endif()
endfunction()

# -n leaves out the name and time, so the same sources give the same package.
function(compress file)
  execute_process(COMMAND ${GZIP} -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

staged("${CPACK_DODUV_MANDIR}" mandir)
compress("${mandir}/man1/doduv.1")

staged("${CPACK_DODUV_DOCDIR}" docdir)
file(RENAME "${docdir}/LICENSE" "${docdir}/copyright")
file(COPY_FILE "${CPACK_DODUV_CHANGELOG}" "${docdir}/changelog")
compress("${docdir}/changelog")
