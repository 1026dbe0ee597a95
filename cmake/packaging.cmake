# The Debian package: cpack -G DEB in the build folder writes
# verantis_<version>_<arch>.deb. Debian wants the manual and the changelog
# compressed and a copyright file; `cmake --install` is unchanged, as these
# parts belong to a component of the package's own.
find_program(VERANTIS_GZIP gzip)
if(NOT VERANTIS_GZIP)
  message(STATUS "gzip not found: no Debian package")
  return()
endif()

# The licence, with the header of Debian's copyright format.
file(READ ${PROJECT_SOURCE_DIR}/packaging/copyright.in copyright_header)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(copyright_text "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND copyright_text " .\n")
  else()
    string(APPEND copyright_text " ${line}\n")
  endif()
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/package/copyright "${copyright_header}${copyright_text}")

# The manual is the page `cmake --install` installs, compressed.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/package/changelog COPYONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/package/verantis.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/verantis.1 verantis.1
  COMMAND ${VERANTIS_GZIP} -9nf verantis.1
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/verantis.1
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/package
  VERBATIM)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND ${VERANTIS_GZIP} -9nkf changelog
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/package
  VERBATIM)
add_custom_target(verantis_package_files ALL
  DEPENDS ${PROJECT_BINARY_DIR}/package/verantis.1.gz ${PROJECT_BINARY_DIR}/package/changelog.gz)

# Modes are set, not taken from the packager's umask.
install(FILES ${PROJECT_BINARY_DIR}/package/verantis.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT package EXCLUDE_FROM_ALL
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_BINARY_DIR}/package/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT package EXCLUDE_FROM_ALL
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME verantis
        COMPONENT package EXCLUDE_FROM_ALL
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME verantis)
set(CPACK_PACKAGE_VENDOR "verantis contributors")
set(CPACK_PACKAGE_CONTACT "verantis contributors <verantis@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console chat with two rule-based bots")
set(CPACK_PACKAGE_DESCRIPTION
    "verantis asks for your name, restores how many messages the bots have\n\
answered for you in earlier runs, and offers a menu: chat with FriendlyBot\n\
or SmartBot, view the history and statistics, and save the conversation or\n\
your message count to plain text files. At a terminal, lines can be edited\n\
and recalled.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
find_program(VERANTIS_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
if(VERANTIS_OBJCOPY)
  set(CPACK_VERANTIS_OBJCOPY ${VERANTIS_OBJCOPY})
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/staged_files.cmake)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# CPack has no setting of its own for the Multi-Arch field: it is written on
# a line of its own after Section's.
set(CPACK_DEBIAN_PACKAGE_SECTION "misc\nMulti-Arch: foreign")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
