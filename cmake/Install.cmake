# What "cmake --install" puts where, and the Debian package made of the same
# files ("cmake --build build --target package"). Test programs, benchmarks
# and the screenshot tool stay in the build tree.
install(TARGETS r08cli r08-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS r08plugin LIBRARY DESTINATION ${R08_PLUGIN_DIR})
# The host database's SQL. The demo-day generator (04_demo_day.sql) stays
# out: it empties the data tables, and nothing installed calls it
# (scripts/demo-db, in the source tree, does).
install(FILES db/schema.sql db/01_tables.sql db/02_routines.sql db/03_security.sql
        DESTINATION ${CMAKE_INSTALL_DATADIR}/r08/db)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES db/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.db.md)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(R08_PACKAGE_MAINTAINER "Equipe R08 <r08@example.com>" CACHE STRING "Maintainer named in the Debian package")

# The manual pages and the changelog, compressed as Debian wants them
# (gzip -9n: no name or time stamp inside, so the package is reproducible).
find_program(R08_GZIP gzip REQUIRED)
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(_compressed)
foreach(_file packaging/r08.1 packaging/r08-host.1 ${CMAKE_BINARY_DIR}/packaging/changelog)
  get_filename_component(_name ${_file} NAME)
  get_filename_component(_source ${_file} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${_name}.gz
                     COMMAND ${R08_GZIP} -9nc ${_source} > ${CMAKE_BINARY_DIR}/packaging/${_name}.gz
                     DEPENDS ${_source} VERBATIM)
  list(APPEND _compressed ${CMAKE_BINARY_DIR}/packaging/${_name}.gz)
endforeach()
add_custom_target(r08docs ALL DEPENDS ${_compressed})
install(FILES ${CMAKE_BINARY_DIR}/packaging/r08.1.gz ${CMAKE_BINARY_DIR}/packaging/r08-host.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME r08)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chilling-room mapping report (R08) of a slaughterhouse ERP")
# The summary is the Description's first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The report R08 (Mapeamento de Câmaras de Resfriamento) of the
slaughterhouse ERP: the plug-in libr08.so that the ERP loads, the
headless command r08 that writes the report as PDF or spreadsheet, the
small host r08-host that opens the report form, and the SQL of the host
database.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${R08_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Qt 6 libraries, libpq and the C++ runtime come from dpkg-shlibdeps
# reading the binaries. Qt SQL's PostgreSQL driver is loaded at run time, so
# no binary names it; the report's pages are laid out in Liberation Sans
# (without it another font, other widths, maybe more pages).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-psql, fonts-liberation")
# Qt's own dialogs (files, printing, calendar) speak Portuguese with Qt's
# translation, read at run time; without it they stay in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The package carries stripped binaries (a plain install keeps the build's
# debug information; "cmake --install --strip" drops it).
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
