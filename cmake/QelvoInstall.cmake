# What `cmake --install` puts where, and the Debian package CPack makes of it. The installed
# program reads its shipped files from share/qelvo-pc-tool/ and writes into the per-user data
# folder; on Windows everything lies beside the executables, as the program expects there.

include(GNUInstallDirs)

set(QELVO_APP_ID com.ostrelkit.QelvoPcTool)
set(QELVO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
# Files made at build time for the installation; not in bin/, so that a program run from the
# build folder still finds its files beside itself, and not in share/ beside bin/, which would
# make the build folder look like an installation.
set(QELVO_STAGE_DIR ${CMAKE_BINARY_DIR}/packaging)

if(WIN32)
  set(QELVO_SHARE_DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  set(QELVO_SHARE_DESTINATION ${CMAKE_INSTALL_DATADIR}/qelvo-pc-tool)
endif()

set(qelvo_programs qelvo-pc-tool qelvo-ctl)
if(TARGET qelvo-devsim)
  list(APPEND qelvo_programs qelvo-devsim)
endif()
install(TARGETS ${qelvo_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The English language file is written from the built-in texts by the text tables themselves, so
# the shipped copy is byte for byte what the program writes at a first start.
add_executable(qelvo-write-default-language ${QELVO_PACKAGING_DIR}/write_default_language.cpp)
target_link_libraries(qelvo-write-default-language PRIVATE qelvo_base)
set_target_properties(qelvo-write-default-language PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                              ${QELVO_STAGE_DIR}/tools)
set(qelvo_english ${QELVO_STAGE_DIR}/Language-English.ini)
add_custom_command(
  OUTPUT ${qelvo_english}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:qelvo-write-default-language> ${qelvo_english}
  DEPENDS qelvo-write-default-language
  COMMENT "Writing Language-English.ini from the built-in texts")

file(GLOB qelvo_language_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/Language-*.ini)
install(FILES ${CMAKE_SOURCE_DIR}/resources/accounts.ini
              ${CMAKE_SOURCE_DIR}/resources/network_module.ini ${qelvo_language_files}
              ${qelvo_english} DESTINATION ${QELVO_SHARE_DESTINATION})

# Man pages from the programs' own --help, with the sections --help has no room for.
find_program(QELVO_HELP2MAN help2man)
find_program(QELVO_GZIP gzip)
set(qelvo_generated ${qelvo_english})
if(QELVO_HELP2MAN AND QELVO_GZIP AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  set(qelvo_man_summary_qelvo-pc-tool "control a video matrix switcher and its extenders")
  set(qelvo_man_summary_qelvo-ctl "control a video matrix switcher from the command line")
  set(qelvo_man_summary_qelvo-devsim "simulated video matrix switcher, extender pair and network module")
  foreach(program IN LISTS qelvo_programs)
    set(page ${QELVO_STAGE_DIR}/man/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QELVO_STAGE_DIR}/man
      # In a sanitizer build a leak report at exit must not fail the page.
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
              ${QELVO_HELP2MAN} --no-info
              --section=1 --name=${qelvo_man_summary_${program}}
              "--version-string=${PROJECT_VERSION}" "--source=Qelvo PC Tool ${PROJECT_VERSION}"
              --include=${QELVO_PACKAGING_DIR}/man/${program}.h2m --output=${page}
              $<TARGET_FILE:${program}>
      COMMAND ${QELVO_GZIP} -9nf ${page}
      DEPENDS ${program} ${QELVO_PACKAGING_DIR}/man/${program}.h2m
      COMMENT "Writing the man page of ${program}")
    list(APPEND qelvo_generated ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(STATUS "help2man or gzip not found: the installation has no man pages")
endif()
add_custom_target(qelvo_install_files ALL DEPENDS ${qelvo_generated})

if(NOT WIN32)
  configure_file(${QELVO_PACKAGING_DIR}/${QELVO_APP_ID}.metainfo.xml
                 ${QELVO_STAGE_DIR}/${QELVO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${QELVO_PACKAGING_DIR}/${QELVO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${QELVO_STAGE_DIR}/${QELVO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${QELVO_PACKAGING_DIR}/icons/qelvo-pc-tool.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${QELVO_PACKAGING_DIR}/icons/qelvo-pc-tool-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME qelvo-pc-tool.png)
  endforeach()

  # What Debian wants in every package's documentation folder.
  # The release date in the form Debian changelogs use, weekday included (Zeller's congruence).
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" qelvo_date_valid "${QELVO_RELEASE_DATE}")
  if(NOT qelvo_date_valid)
    message(FATAL_ERROR "QELVO_RELEASE_DATE must be YYYY-MM-DD, not ${QELVO_RELEASE_DATE}")
  endif()
  math(EXPR qelvo_year "${CMAKE_MATCH_1}")
  math(EXPR qelvo_month "${CMAKE_MATCH_2}")
  math(EXPR qelvo_day "${CMAKE_MATCH_3}")
  set(qelvo_y ${qelvo_year})
  set(qelvo_m ${qelvo_month})
  if(qelvo_m LESS 3)
    math(EXPR qelvo_m "${qelvo_m} + 12")
    math(EXPR qelvo_y "${qelvo_y} - 1")
  endif()
  math(EXPR qelvo_weekday "(${qelvo_day} + (13 * (${qelvo_m} + 1)) / 5 + ${qelvo_y} + ${qelvo_y} / 4 - ${qelvo_y} / 100 + ${qelvo_y} / 400) % 7")
  set(qelvo_weekdays Sat Sun Mon Tue Wed Thu Fri)
  list(GET qelvo_weekdays ${qelvo_weekday} qelvo_weekday_name)
  math(EXPR qelvo_month_index "${qelvo_month} - 1")
  set(qelvo_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET qelvo_months ${qelvo_month_index} qelvo_month_name)
  set(qelvo_release_date "${qelvo_weekday_name}, ${CMAKE_MATCH_3} ${qelvo_month_name} ${qelvo_year} 12:00:00 +0000")
  configure_file(${QELVO_PACKAGING_DIR}/debian/changelog.in ${QELVO_STAGE_DIR}/changelog @ONLY)
  add_custom_command(
    OUTPUT ${QELVO_STAGE_DIR}/changelog.gz
    COMMAND ${QELVO_GZIP} -9nkf ${QELVO_STAGE_DIR}/changelog
    DEPENDS ${QELVO_STAGE_DIR}/changelog)
  add_custom_target(qelvo_debian_changelog ALL DEPENDS ${QELVO_STAGE_DIR}/changelog.gz)
  set(qelvo_doc ${CMAKE_INSTALL_DATADIR}/doc/qelvo-pc-tool)
  install(FILES ${QELVO_PACKAGING_DIR}/debian/copyright DESTINATION ${qelvo_doc})
  install(FILES ${QELVO_STAGE_DIR}/changelog.gz DESTINATION ${qelvo_doc})
endif()

# The Debian package: `cmake --build build-release --target package` or tools/package.sh.
set(CPACK_PACKAGE_NAME qelvo-pc-tool)
set(CPACK_PACKAGE_VENDOR "Ostrelkit")
set(CPACK_PACKAGE_CONTACT "Ostrelkit <support@ostrelkit.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control tool for video matrix switchers and extenders")
set(CPACK_PACKAGE_DESCRIPTION
    "Qelvo PC Tool connects to a video matrix switcher over a serial port or\n"
    "through its network module: switching, port names, signal settings,\n"
    "video walls, on-screen display, EDID and HDBaseT extender diagnostics,\n"
    "network module set-up and switching loops.\n"
    "The package also carries qelvo-ctl, the same operations on the command\n"
    "line, and qelvo-devsim, a simulated device.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Qelvo PC Tool")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.ostrelkit.com/qelvo-pc-tool/")
# The Qt libraries come from dpkg-shlibdeps; the platform plugins the window needs are loaded at
# run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
# Root-owned files with the usual modes, whatever the umask of the build was.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
