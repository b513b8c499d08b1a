# The icon in the hicolor sizes, rendered from its one drawing; the desktop
# entries; install rules; and the Debian package (`cpack -G DEB` in the
# release build folder).
include(GNUInstallDirs)

set(TVK_ICON_SVG "${CMAKE_SOURCE_DIR}/packaging/icons/vanto-desktop-command.svg")
set(TVK_ICON_DIR "${CMAKE_BINARY_DIR}/icons/hicolor")
find_program(TVK_RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_files "")
foreach(size IN ITEMS 16 22 24 32 48 64 128 256 512)
  set(png "${TVK_ICON_DIR}/${size}x${size}/apps/${TVK_packageName}.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${TVK_ICON_DIR}/${size}x${size}/apps"
    COMMAND "${TVK_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${TVK_ICON_SVG}"
    DEPENDS "${TVK_ICON_SVG}"
    VERBATIM)
  list(APPEND icon_files "${png}")
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(tvk_icons ALL DEPENDS ${icon_files})
install(FILES "${TVK_ICON_SVG}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${TVK_packageName}.svg")

# The application's entry, and the URL-scheme entry as the app writes it for
# the user (which takes precedence once written).
configure_file("${CMAKE_SOURCE_DIR}/packaging/app.desktop.in" "${TVK_GENERATED_DIR}/${TVK_identifier}.desktop" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/url-handler.desktop.in"
               "${TVK_GENERATED_DIR}/${TVK_packageName}-url-handler.desktop" @ONLY)
install(FILES "${TVK_GENERATED_DIR}/${TVK_identifier}.desktop" "${TVK_GENERATED_DIR}/${TVK_packageName}-url-handler.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(TARGETS vanto-desktop-command RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# A test-hooks build is never packaged.
if(NOT TVK_TEST_HOOKS)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME "${TVK_packageName}")
  set(CPACK_PACKAGE_VERSION "${TVK_version}")
  set(CPACK_PACKAGE_VENDOR "${TVK_authors}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TVK_description}")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TVK_authors}")
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  # The libraries' packages from what the executable links; xdg-utils opens
  # the browser and registers the URL scheme.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
  include(CPack)
endif()
