# Installs the CMake package QvControls and the pkg-config file qvcontrols.pc (qv_library
# installs each library and its public headers), all in the component "development".
#
#   find_package(QvControls REQUIRED)
#   target_link_libraries(my_program PRIVATE QvControls::controls)   # or QvControls::platform
include(CMakePackageConfigHelpers)
set(qv_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/QvControls)
# The one header a program starts from.
install(FILES ${PROJECT_SOURCE_DIR}/qvcontrols.h DESTINATION ${QV_INCLUDE_INSTALL_DIR}
        COMPONENT development)
install(EXPORT QvControlsTargets NAMESPACE QvControls:: DESTINATION ${qv_cmake_dir}
        COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QvControlsConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QvControlsConfig.cmake
                              INSTALL_DESTINATION ${qv_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QvControlsConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QvControlsConfig.cmake
              ${PROJECT_BINARY_DIR}/QvControlsConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/QvDependencies.cmake
        DESTINATION ${qv_cmake_dir} COMPONENT development)

# pkg-config: one package with every library, in link order.
# The prefix, relative to the folder the file is installed in.
file(RELATIVE_PATH QV_PC_UP ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QV_PC_UP "${QV_PC_UP}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/qvcontrols.pc.in ${PROJECT_BINARY_DIR}/qvcontrols.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qvcontrols.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
