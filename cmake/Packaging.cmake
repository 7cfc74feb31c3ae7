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
# Under the summary, which CPack puts first; it indents the lines and marks
# the empty one as Debian's paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quorvel reads the division and every delta time of a Standard MIDI File and
shows the smallest number of ticks per quarter note at which every event of
the file still falls on a whole tick, in a Japanese-language window.

quorvel-check checks many files from the command line; quorvel-rescale
writes a copy of a file at another resolution, exact or rounded with its
cost stated, and never from a guess.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUORVEL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its X11 platform plugin at run time, and the window's Japanese
# needs a gothic face.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-ipafont-gothic")
# The Python module is built for Debian's own interpreter, 3.11.
if(QUORVEL_BUILD_PYTHON)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", python3 (>= 3.11), python3 (<< 3.12)")
endif()
# The Wayland platform plugin, and the SVG icon engine for the title bar.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, libqt6svg6")
set(CPACK_STRIP_FILES ON)

# Debian's copyright file and changelog, made from LICENSE and CHANGELOG.md.
set(QUORVEL_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
add_custom_command(
    OUTPUT ${QUORVEL_DOC_DIR}/copyright ${QUORVEL_DOC_DIR}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL_DOC_DIR}
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
            -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DVERSION=${PROJECT_VERSION}
            -DPACKAGE=${CPACK_PACKAGE_NAME} "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}"
            -DOUT_DIR=${QUORVEL_DOC_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/DebianDocs.cmake
    COMMAND ${QUORVEL_GZIP} -9nf ${QUORVEL_DOC_DIR}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
            ${PROJECT_SOURCE_DIR}/cmake/DebianDocs.cmake
    COMMENT "Writing the package's copyright file and changelog"
    VERBATIM)
add_custom_target(quorvel_package_docs ALL
                  DEPENDS ${QUORVEL_DOC_DIR}/copyright ${QUORVEL_DOC_DIR}/changelog.gz)
install(FILES ${QUORVEL_DOC_DIR}/copyright ${QUORVEL_DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
include(CPack)
