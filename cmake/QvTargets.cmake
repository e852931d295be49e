# How the project's targets are made: the warnings and sanitizers as interface targets, and
# qv_library(), through which every library of the tree is made.

# Warnings for our own code: linked privately by every target of the tree, so that a
# program built against the installed package never gets them (nor -Werror).
add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra $<$<BOOL:${QV_WERROR}>:-Werror>)

# Our sources name themselves relative to the tree in __FILE__ ("platform/gui/window.cpp"):
# the call stack tells the platform's calls from the program's by that name, which must not
# depend on where the tree lies or on a compiler cache that names some files relative to
# their build folder and others not. Debug information keeps the real paths. Every target
# that takes our warnings is our own code, so it takes this too.
add_library(qv_source_names INTERFACE)
target_compile_options(qv_source_names INTERFACE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
target_link_libraries(qv_warnings INTERFACE qv_source_names)

# The sanitizers: carried by every library to whatever links it inside this build, so that
# the tests and the program are instrumented with the libraries. Never exported.
add_library(qv_sanitizers INTERFACE)
if(QV_SANITIZE)
  target_compile_options(qv_sanitizers INTERFACE -fsanitize=address,undefined
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qv_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
# The fuzz targets' coverage (QV_FUZZ): the libraries and everything built with them carry
# it, so that one build serves the fuzz targets and the sanitizer tests.
if(QV_FUZZ)
  target_compile_options(qv_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Headers sit beside their sources and are included by folder, e.g. "platform/runtime/value.h".
# Each library hands that root to its users; once installed, the public headers sit under
# include/qvcontrols in the same folders. Headers internal to a folder are marked so and
# checked by scripts/lint.sh; they are not installed.
set(QV_INCLUDE_INSTALL_DIR ${CMAKE_INSTALL_INCLUDEDIR}/qvcontrols)

# Installed libraries of a shared build are found from the installed program.
if(BUILD_SHARED_LIBS)
  file(RELATIVE_PATH qv_lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${qv_lib_from_bin}")
endif()

# qv_library(NAME [INTERNAL] [EXPORT_NAME NAME] [SOURCES src...] [HEADERS h...] [LINKS lib...])
#
# One library of the tree. With SOURCES it is compiled: static, or shared with a SONAME
# when BUILD_SHARED_LIBS is on; without, it only gathers the libraries of LINKS. Every one
# requires C++20 of its users. Unless INTERNAL (the program's own, always static and never
# installed), it is installed with its HEADERS and exported as QvControls::EXPORT_NAME
# (NAME unless given), which is also its name inside the build.
function(qv_library name)
  cmake_parse_arguments(arg "INTERNAL" "EXPORT_NAME" "SOURCES;HEADERS;LINKS" ${ARGN})
  if(NOT arg_EXPORT_NAME)
    set(arg_EXPORT_NAME ${name})
  endif()
  if(NOT arg_SOURCES)
    add_library(${name} INTERFACE)
    target_compile_features(${name} INTERFACE cxx_std_20)
    target_link_libraries(${name} INTERFACE ${arg_LINKS})
  else()
    if(arg_INTERNAL)
      add_library(${name} STATIC ${arg_SOURCES})
    else()
      add_library(${name} ${arg_SOURCES})
      # No export macro: every symbol is visible, and a shared build compiles the very
      # objects of the static one (both position-independent), which a compiler cache serves.
      set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION}
                                               SOVERSION ${PROJECT_VERSION_MAJOR} DEFINE_SYMBOL "")
    endif()
    target_compile_features(${name} PUBLIC cxx_std_20)
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                              $<INSTALL_INTERFACE:${QV_INCLUDE_INSTALL_DIR}>)
    target_link_libraries(${name} PRIVATE $<BUILD_INTERFACE:qv_warnings>
                                  PUBLIC $<BUILD_INTERFACE:qv_sanitizers> ${arg_LINKS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${arg_EXPORT_NAME})
  add_library(QvControls::${arg_EXPORT_NAME} ALIAS ${name})
  if(QV_INSTALL AND NOT arg_INTERNAL)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(arg_HEADERS)
      install(FILES ${arg_HEADERS} DESTINATION ${QV_INCLUDE_INSTALL_DIR}/${folder}
              COMPONENT development)
    endif()
    install(TARGETS ${name} EXPORT QvControlsTargets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries
                    NAMELINK_COMPONENT development)
  endif()
endfunction()

# qv_program(NAME SOURCES...): an executable of the tree, with the project's warnings.
function(qv_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE qv_warnings qv_sanitizers)
endfunction()
