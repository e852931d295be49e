# Run by CPack on each package's staging folder before it is packed: strips the static
# libraries of their debugging information, and every object of the sections only the
# build needs, as Debian's own packaging does (dh_strip).
file(GLOB_RECURSE archives "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.a")
file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER files INCLUDE REGEX "/bin/[^/]+$")
set(programs ${files})
foreach(file ${archives} ${programs})
  set(debug --strip-unneeded)
  if(file MATCHES "\\.a$")
    set(debug --strip-debug --enable-deterministic-archives)
  endif()
  execute_process(COMMAND strip ${debug} --remove-section=.comment --remove-section=.note
                          ${file}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${file} failed")
  endif()
endforeach()
