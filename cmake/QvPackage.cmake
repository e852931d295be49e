# The Debian packages, made by CPack (scripts/package.sh): the program (the install
# component "program": the gallery, its sample picture, desktop entry, icons, AppStream
# metadata and manual page) and the development package (the component "development":
# headers, libraries, the CMake package and the pkg-config file). Each carries its copyright
# file and changelog in share/doc/PACKAGE, as Debian's policy asks.
set(QV_DEV_PACKAGE_NAME libqvcontrols-dev)
set(QV_MAINTAINER "${QV_DEVELOPER} <developers@quorvex.example>"
    CACHE STRING "The packages' maintainer: a name and an e-mail address")

# The changelog of this release, in Debian's format; its date is the release's, so that
# the packages come out the same from the same sources.
execute_process(COMMAND date -u -R -d "${QV_RELEASE_DATE} 12:00:00" OUTPUT_VARIABLE qv_changed
                OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(component program development)
  if(component STREQUAL program)
    set(package ${QV_PACKAGE_NAME})
  else()
    set(package ${QV_DEV_PACKAGE_NAME})
  endif()
  set(docs ${PROJECT_BINARY_DIR}/debian/${package})
  file(WRITE ${docs}/changelog
       "${package} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
       "  * The first release.\n\n"
       " -- ${QV_MAINTAINER}  ${qv_changed}\n")
  add_custom_command(
    OUTPUT ${docs}/changelog.gz
    COMMAND sh -c "gzip -9 -n -c \"$0\" >\"$1\"" ${docs}/changelog ${docs}/changelog.gz
    DEPENDS ${docs}/changelog VERBATIM)
  add_custom_target(debian_changelog_${component} ALL DEPENDS ${docs}/changelog.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${docs}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QV_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR ${QV_DEVELOPER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QV_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/strip.cmake)
# Descriptions: the first line is the synopsis; CPack indents the others and turns an
# empty line into Debian's paragraph break.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program development)
# Depends of the program come from its binary (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME ${QV_PACKAGE_NAME})
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION x11)
# SDL is loaded only when the program takes X11 (the Wayland backend needs none of it), so
# no binary names it for dpkg-shlibdeps.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libsdl2-2.0-0")
# The fonts that "Arial" and "Times New Roman" stand for, found by name, not linked; and
# libdecor's plugin, which draws the title bar where the Wayland compositor draws none.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "fonts-liberation2, libdecor-0-plugin-1-cairo")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "gallery of self-painting controls with drop shadows
A window of self-painting controls: captions drawn along any angle with a
drop shadow in a darker shade of the colour behind them, active captions
with a hover and a pressed look, and buttons with a two-tone bevel and a
rounded body shaded by a brightness gradient, one of them showing a picture.

The program runs on X11 and natively on Wayland, answers the keyboard and
screen readers, and can replay scripts and write screenshots headless.")

# The libraries are static: a program built with them links their dependencies itself,
# so the development package depends on those libraries' development packages.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${QV_DEV_PACKAGE_NAME})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libcairo2-dev, libpango1.0-dev, libgdk-pixbuf-2.0-dev, libsdl2-dev, libx11-dev, \
libwayland-dev, libxkbcommon-dev, libdecor-0-dev, libatk1.0-dev, libatk-bridge2.0-dev, \
pkg-config")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "self-painting shadow controls and their platform layer (development)
The four controls of the shadow-control gallery (ShadowText, ActiveText,
ShadowButton and GraphicButton), their colour helpers and error handler, and
the platform layer they stand on: windows, events, drawing, fonts, bitmaps,
dynamic values and runtime errors, on SDL2, Wayland, Cairo and Pango.

This package holds the headers, the static libraries, the CMake package
QvControls and the pkg-config file qvcontrols.")
include(CPack)
