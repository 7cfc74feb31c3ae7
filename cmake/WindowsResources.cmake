# Windows resources for a program: the icon (made at build time from the
# desktop icon's SVG), a manifest, and version information from the project's
# one version.
#   quorvel_windows_resources(TARGET "description")

# The cross build has both tools (tools/install-deps --windows); a build on
# Windows itself without them goes without resources.
find_program(QUORVEL_RSVG_CONVERT rsvg-convert)
find_program(QUORVEL_ICOTOOL icotool)
if(NOT QUORVEL_RSVG_CONVERT OR NOT QUORVEL_ICOTOOL)
    message(STATUS "No rsvg-convert or icotool: the programs are built without resources")
    function(quorvel_windows_resources target description)
    endfunction()
    return()
endif()

set(QUORVEL_ICON ${CMAKE_BINARY_DIR}/windows/quorvel.ico)
# The largest size is stored as PNG, as Windows takes it, the others as bitmaps.
set(icon_sizes 16 24 32 48 64 256)
set(icon_pngs)
foreach(size IN LISTS icon_sizes)
    set(png ${CMAKE_BINARY_DIR}/windows/quorvel-${size}.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
        COMMAND ${QUORVEL_RSVG_CONVERT} -w ${size} -h ${size}
                ${PROJECT_SOURCE_DIR}/data/org.quorvel.Quorvel.svg -o ${png}
        DEPENDS ${PROJECT_SOURCE_DIR}/data/org.quorvel.Quorvel.svg
        VERBATIM)
    list(APPEND icon_pngs ${png})
endforeach()
list(POP_BACK icon_pngs largest_png)
add_custom_command(
    OUTPUT ${QUORVEL_ICON}
    COMMAND ${QUORVEL_ICOTOOL} -c -o ${QUORVEL_ICON} ${icon_pngs} --raw=${largest_png}
    DEPENDS ${icon_pngs} ${largest_png}
    COMMENT "Making the program icon from the SVG"
    VERBATIM)
add_custom_target(quorvel_windows_icon DEPENDS ${QUORVEL_ICON})

string(REPLACE "." "," QUORVEL_VERSION_COMMAS "${PROJECT_VERSION}.0")
set(QUORVEL_VERSION_DOTS "${PROJECT_VERSION}.0")

function(quorvel_windows_resources target description)
    set(QUORVEL_RC_NAME ${target})
    set(QUORVEL_RC_DESCRIPTION "${description}")
    set(QUORVEL_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/Program.manifest.in
                   ${QUORVEL_RC_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/Program.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
                                OBJECT_DEPENDS "${QUORVEL_ICON};${QUORVEL_RC_MANIFEST}")
    add_dependencies(${target} quorvel_windows_icon)
endfunction()
