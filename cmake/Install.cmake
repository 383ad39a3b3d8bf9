# What "cmake --install" puts where, and the Debian package made of the same
# files ("cmake --build build --target package"). Test programs, benchmarks
# and the screenshot tool stay in the build tree.
install(TARGETS r08cli r08-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS r08plugin LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES db/README.md db/schema.sql db/01_tables.sql db/02_routines.sql db/03_security.sql db/04_demo_day.sql
        DESTINATION ${CMAKE_INSTALL_DATADIR}/r08/db)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(R08_PACKAGE_MAINTAINER "Equipe R08 <r08@localhost>" CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME r08)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "R08 - Mapeamento de Câmaras de Resfriamento: plug-in libr08.so and the r08 command")
# The summary is the Description's first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The chilling-room mapping report of the slaughterhouse ERP: the plug-in
libr08.so that the ERP loads, the headless command r08 that writes the
report as PDF, the small host r08-host, and the SQL of the host database.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${R08_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Qt 6 libraries and the C++ runtime come from dpkg-shlibdeps reading the
# binaries. Qt SQL loads its PostgreSQL driver, and the driver libpq, at run
# time, so no binary names them: they are declared here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-psql, libpq5")
# Qt's own dialogs (files, printing, calendar) speak Portuguese with Qt's
# translation, read at run time; without it they stay in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The package carries stripped binaries (a plain install keeps the build's
# debug information; "cmake --install --strip" drops it).
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
