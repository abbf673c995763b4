# The install tree: the programs, their start-up files, the menu entry, the icons, the
# software-centre metadata and the manual pages; and the Debian package made of it
# (scripts/package). Included at the end of the top CMakeLists.txt, so that every program's
# target is there to be asked for. The program finds share/dottario/ from its own place
# (bin/../share/dottario).
set(INSTALLED_PROGRAMS dottario dottario-export)
# The programs find their libraries where the system keeps them: no run path of their own (Qt's
# project setup would give them one relative to the program, and a statically linked program has
# none to change).
set_target_properties(${INSTALLED_PROGRAMS} PROPERTIES INSTALL_RPATH "")
install(TARGETS ${INSTALLED_PROGRAMS} RUNTIME DESTINATION bin)
install(FILES ${CMAKE_BINARY_DIR}/tool.tpt ${CMAKE_BINARY_DIR}/data.bmp DESTINATION share/dottario)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION share/icons)

set(DOTTARIO_DATA_DIR ${CMAKE_INSTALL_PREFIX}/share/dottario)
configure_file(desktop/dottario.desktop.in ${CMAKE_BINARY_DIR}/desktop/${DOTTARIO_APP_ID}.desktop @ONLY)
configure_file(desktop/dottario.metainfo.xml.in ${CMAKE_BINARY_DIR}/desktop/${DOTTARIO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${DOTTARIO_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${DOTTARIO_APP_ID}.metainfo.xml DESTINATION share/metainfo)
# Manual pages: each template configured, then the parts made from the program's own tables put
# in by tools/make_manual (the keys of app/keys.cpp, which --help prints too, and the tile order
# of the outputs), then compressed as Debian keeps them.
add_executable(make_manual tools/make_manual.cpp app/keys.cpp)
set(MAN_PAGES dottario.1 dottario-export.1)
foreach(page ${MAN_PAGES})
  configure_file(desktop/${page}.in ${CMAKE_BINARY_DIR}/man/${page}.in @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}
    COMMAND make_manual ${CMAKE_BINARY_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page}
    DEPENDS make_manual ${CMAKE_BINARY_DIR}/man/${page}.in
    COMMENT "Writing the manual page ${page}" VERBATIM)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/${page}
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    COMMENT "Compressing the manual page ${page}" VERBATIM)
  list(APPEND MAN_FILES ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_FILES})
install(FILES ${MAN_FILES} DESTINATION share/man/man1)

# ---- the Debian package (scripts/package): the install tree above, under /usr ----------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dottario)
set(CPACK_PACKAGE_VENDOR "Dottario developers")
set(CPACK_PACKAGE_CONTACT "Dottario developers <dottario@invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the graphics of tile-based games")
# The first line of the package's description is the summary; CPack indents the rest.
set(CPACK_PACKAGE_DESCRIPTION "Dottario edits one 256x256 character sheet of 16x16 tiles with a
16-colour palette of 4 bits per channel, and a 128x128 tile map with automatic
border and corner tiles. It writes C source, raw character data, a raw map file
and a 16-colour bitmap; dottario-export writes the same files from the command
line. The interface is Japanese.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared libraries' packages come from dpkg-shlibdeps; the Japanese font the window draws its
# texts with is not a library, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_STRIP_FILES ON)
include(CPack)
