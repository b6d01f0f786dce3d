# The manual pages, one source with the program's name filled in
# (build/man/pixvet2.1 and pixvet.1), and the version they show.

# The version is the banner's.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/vocabulary/codes.h pixvet_version_line
     REGEX "VersionText = \"")
string(REGEX REPLACE ".*VersionText = \"([^\"]*)\".*" "\\1" PIXVET_VERSION "${pixvet_version_line}")

set(PIXVET_MAN_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/man/pixvet.1.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PIXVET_MAN_SOURCE})

# Only these placeholders are filled: the page also shows @-variables of
# the templates, which configure_file would empty.
function(pixvet_manual program other bits build title maxpath pause_note build_note)
  file(READ ${PIXVET_MAN_SOURCE} page)
  string(TOUPPER ${program} program_upper)
  foreach(pair "PROGRAM_UPPER=${program_upper}" "PROGRAM=${program}" "OTHER_PROGRAM=${other}"
          "COMMAND=${program_upper}" "TITLE=${title}" "VERSION=${PIXVET_VERSION}"
          "BUILD=${build}" "INTBITS=${bits}" "MAXPATH=${maxpath}" "PAUSE_NOTE=${pause_note}"
          "BUILD_NOTE=${build_note}")
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} key)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${pair}" ${at} -1 value)
    string(REPLACE "@${key}@" "${value}" page "${page}")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/man/${program}.1 "${page}")
endfunction()

pixvet_manual(pixvet2 pixvet 32 32-bit PixVet/2 259
  "55 ticks of the clock, 55 ms each"
  "Its twin \\fBpixvet\\fP is the 16-bit build of the same program.")
pixvet_manual(pixvet pixvet2 16 16-bit PixVet 143
  "kept as clock ticks, 18.2 a second: 3 seconds are 55 ticks"
  "It sees only names in the 8.3 form, and its numbers wrap at 16 bits (a setting of 65537 reads as 1).\nIts twin \\fBpixvet2\\fP is the 32-bit build.")
