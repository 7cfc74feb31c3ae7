# Writes what Debian expects in /usr/share/doc/PACKAGE, from the project's own
# files, so that each fact is kept in one place:
#   changelog  the section of VERSION in CHANGELOG (Keep a Changelog) as a
#              Debian changelog entry of a native package
#   copyright  LICENSE in Debian's machine-readable format
# Run as: cmake -DCHANGELOG=... -DLICENSE=... -DVERSION=... -DMAINTAINER=...
#               -DPACKAGE=... -DOUT_DIR=... -P DebianDocs.cmake
file(STRINGS "${CHANGELOG}" lines ENCODING UTF-8)
set(in_section FALSE)
set(date "")
set(entries "")
foreach(line IN LISTS lines)
    if(line MATCHES "^## ")
        if(line MATCHES "^## \\[${VERSION}\\] - ([0-9]+)-([0-9]+)-([0-9]+)$")
            set(in_section TRUE)
            set(year ${CMAKE_MATCH_1})
            set(month ${CMAKE_MATCH_2})
            set(day ${CMAKE_MATCH_3})
            set(date "${year}-${month}-${day}")
        else()
            set(in_section FALSE)
        endif()
    elseif(in_section)
        if(line MATCHES "^- (.*)$")
            string(APPEND entries "  * ${CMAKE_MATCH_1}\n")
        elseif(line MATCHES "^  +(.*)$")
            string(APPEND entries "    ${CMAKE_MATCH_1}\n")
        endif()
    endif()
endforeach()
if(date STREQUAL "" OR entries STREQUAL "")
    message(FATAL_ERROR "${CHANGELOG} has no section \"## [${VERSION}] - YYYY-MM-DD\" with entries")
endif()

# The day of the week (Sakamoto's method), which a Debian date must name.
math(EXPR m "${month}")
math(EXPR d "${day}")
math(EXPR y "${year}")
if(m LESS 3)
    math(EXPR y "${y} - 1")
endif()
set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR index "${m} - 1")
list(GET offsets ${index} offset)
math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
list(GET weekdays ${weekday} weekday_name)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET months ${index} month_name)

file(WRITE "${OUT_DIR}/changelog"
     "${PACKAGE} (${VERSION}) unstable; urgency=medium\n\n${entries}\n"
     " -- ${MAINTAINER}  ${weekday_name}, ${d} ${month_name} ${year} 00:00:00 +0000\n")

# LICENSE: a title line, the copyright line, then the licence's text.
file(STRINGS "${LICENSE}" license ENCODING UTF-8)
set(copyright_line "")
set(text "")
foreach(line IN LISTS license)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
        set(copyright_line "${CMAKE_MATCH_1}")
    elseif(NOT copyright_line STREQUAL "")
        if(line STREQUAL "")
            string(APPEND text " .\n")
        else()
            string(APPEND text " ${line}\n")
        endif()
    endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" text "${text}")
file(WRITE "${OUT_DIR}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Quorvel\n"
     "Upstream-Contact: ${MAINTAINER}\n\n"
     "Files: *\n"
     "Copyright: ${copyright_line}\n"
     "License: Expat\n\n"
     "License: Expat\n${text}")
