# The Debian package, built by `cpack` in a build configured for /usr
# (tools/package). Shared-library dependencies are read off the programs by
# dpkg-shlibdeps; what they load at run time is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_CONTACT "The Quorvel developers <quorvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "smallest time resolution a Standard MIDI File needs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "smallest time resolution a Standard MIDI File needs
 Quorvel reads the division and every delta time of a Standard MIDI File and
 shows the smallest number of ticks per quarter note at which every event of
 the file still falls on a whole tick, in a Japanese-language window.
 .
 quorvel-check checks many files from the command line; quorvel-rescale
 writes a copy of a file at a coarser resolution without moving an event.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUORVEL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its X11 platform plugin at run time, and the window's Japanese
# needs a gothic face.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic")
# The Wayland platform plugin, and the SVG icon engine for the title bar.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, libqt6svg6")
set(CPACK_STRIP_FILES ON)
include(CPack)
