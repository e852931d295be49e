# Protocol code generated at build time by wayland-scanner from the XML that wayland-protocols
# installs. qv_wayland_protocols(OUT SIDE XML... [HEADERS_ONLY XML...]) generates, for each
# XML file (relative to wayland-protocols' folder), the SIDE (client or server) header and
# the protocol's code (its interfaces), or the header alone for those after HEADERS_ONLY
# (whose interfaces a library linked beside already defines), in the calling folder's build
# folder under protocols/, and sets OUT to those files. The generated header folder goes to
# the target's include path with
# target_include_directories(TARGET PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/protocols).
include_guard(GLOBAL)
find_program(QV_WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(protocols_dir wayland-protocols pkgdatadir)
if(NOT protocols_dir)
  message(FATAL_ERROR "wayland-protocols is not installed (scripts/setup.sh installs it)")
endif()
# Seen from every folder that calls the function below.
set(QV_WAYLAND_PROTOCOLS_DIR ${protocols_dir} CACHE INTERNAL "wayland-protocols' XML folder")

function(qv_wayland_protocols out side)
  cmake_parse_arguments(arg "" "" "HEADERS_ONLY" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  file(MAKE_DIRECTORY ${dir})
  set(files)
  foreach(xml ${arg_UNPARSED_ARGUMENTS} ${arg_HEADERS_ONLY})
    get_filename_component(name ${xml} NAME_WE)
    set(source ${QV_WAYLAND_PROTOCOLS_DIR}/${xml})
    set(header ${dir}/${name}-${side}-protocol.h)
    add_custom_command(
      OUTPUT ${header}
      COMMAND ${QV_WAYLAND_SCANNER} ${side}-header ${source} ${header}
      DEPENDS ${source}
      COMMENT "wayland-scanner: ${name} (${side} header)"
      VERBATIM)
    list(APPEND files ${header})
    if(NOT xml IN_LIST arg_HEADERS_ONLY)
      set(code ${dir}/${name}-protocol.c)
      add_custom_command(
        OUTPUT ${code}
        COMMAND ${QV_WAYLAND_SCANNER} private-code ${source} ${code}
        DEPENDS ${source}
        COMMENT "wayland-scanner: ${name} (code)"
        VERBATIM)
      list(APPEND files ${code})
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
