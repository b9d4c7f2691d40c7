# The pictures the project draws itself and the faces it ships.
#
# tools/sheet_painter paints every sheet of resources/art/sheets.txt at build
# time; a sheet is painted again only when the description, a file next to
# it (the world map's land mask) or the painter changes. Sheets without to= are embedded ("RESOURCE:<file>"); a sheet with
# to=<folder> is written to <build>/<folder>/ next to the executable.
#
# Faces: DejaVu Sans and DejaVu Sans Bold (fonts-dejavu-core) and IPA Gothic
# (fonts-ipafont-gothic) are embedded under the names the text code asks for;
# the faces of the named on-disk fonts are copied from DejaVu into
# <build>/Resources/fonts/.

set(HALDEN_SHEETS_DESCRIPTION ${CMAKE_SOURCE_DIR}/resources/art/sheets.txt)
set(HALDEN_SHEETS_DIR ${CMAKE_BINARY_DIR}/sheets)
file(GLOB HALDEN_SHEETS_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/art/*)
set(HALDEN_DEJAVU_DIR /usr/share/fonts/truetype/dejavu)

find_file(HALDEN_FACE_SANS DejaVuSans.ttf PATHS ${HALDEN_DEJAVU_DIR} NO_DEFAULT_PATH REQUIRED)
find_file(HALDEN_FACE_SANS_BOLD DejaVuSans-Bold.ttf PATHS ${HALDEN_DEJAVU_DIR} NO_DEFAULT_PATH REQUIRED)
find_file(HALDEN_FACE_JAPANESE ipag.ttf PATHS /usr/share/fonts/opentype/ipafont-gothic
          /usr/share/fonts/truetype/ipafont-gothic NO_DEFAULT_PATH REQUIRED)

# the description reader is shared with the tests that check the sheets
add_library(halden_sheet_description STATIC ${CMAKE_SOURCE_DIR}/tools/sheet_painter/sheet_description.cpp)
target_include_directories(halden_sheet_description PUBLIC ${CMAKE_SOURCE_DIR}/tools/sheet_painter)

add_executable(sheet_painter ${CMAKE_SOURCE_DIR}/tools/sheet_painter/sheet_painter.cpp)
target_link_libraries(sheet_painter PRIVATE halden_sheet_description PNG::PNG Freetype::Freetype)

# The outputs come from the sheet lines, so configuring again follows an
# added or renamed sheet.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HALDEN_SHEETS_DESCRIPTION})
file(STRINGS ${HALDEN_SHEETS_DESCRIPTION} sheet_lines REGEX "^[ \t]*sheet[ \t]")
set(embedded_sheets "")
set(staged_sheets "")
foreach(line IN LISTS sheet_lines)
  string(REGEX MATCH "^[ \t]*sheet[ \t]+([^ \t]+)" _ "${line}")
  set(file ${CMAKE_MATCH_1})
  if(line MATCHES "[ \t]to=([^ \t]+)")
    list(APPEND staged_sheets ${CMAKE_BINARY_DIR}/${CMAKE_MATCH_1}/${file})
  else()
    list(APPEND embedded_sheets ${HALDEN_SHEETS_DIR}/${file})
  endif()
endforeach()

add_custom_command(
  OUTPUT ${embedded_sheets} ${staged_sheets}
  COMMAND sheet_painter ${HALDEN_SHEETS_DESCRIPTION} ${HALDEN_SHEETS_DIR} ${CMAKE_BINARY_DIR} ${HALDEN_FACE_SANS_BOLD}
  DEPENDS sheet_painter ${HALDEN_SHEETS_INPUTS}
  COMMENT "Painting the interface sheets"
  VERBATIM)
add_custom_target(halden_sheets DEPENDS ${embedded_sheets} ${staged_sheets})
add_dependencies(halden_resources halden_sheets)
foreach(sheet IN LISTS embedded_sheets)
  halden_add_resource(${sheet} DEPENDS halden_sheets)
endforeach()

halden_add_resource(${HALDEN_FACE_SANS} NAME DejaVuSans.ttf)
halden_add_resource(${HALDEN_FACE_SANS_BOLD} NAME DejaVuSansBold.ttf)
halden_add_resource(${HALDEN_FACE_JAPANESE} NAME TT_NewRodin-B.TTF)

# file name the font table asks for -> DejaVu face that stands in for it
set(staged_faces
  tahomabd.ttf=DejaVuSans-Bold.ttf
  Oswald-Regular.otf=DejaVuSansCondensed.ttf
  Oswald-Light.otf=DejaVuSans-ExtraLight.ttf
  Oswald-Bold.otf=DejaVuSansCondensed-Bold.ttf
  Roboto-Regular.ttf=DejaVuSans.ttf
  RobotoCondensed-Regular.ttf=DejaVuSansCondensed.ttf
  Roboto-Light.ttf=DejaVuSans-ExtraLight.ttf
  Roboto-Bold.ttf=DejaVuSans-Bold.ttf
  Candal.ttf=DejaVuSerif-Bold.ttf
  SM.ttf=DejaVuSansMono-Bold.ttf)
set(staged_face_files "")
foreach(pair IN LISTS staged_faces)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 face)
  if(NOT EXISTS ${HALDEN_DEJAVU_DIR}/${face})
    message(FATAL_ERROR "the face ${HALDEN_DEJAVU_DIR}/${face} is missing: run scripts/setup")
  endif()
  set(out ${CMAKE_BINARY_DIR}/Resources/fonts/${name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${HALDEN_DEJAVU_DIR}/${face} ${out}
    DEPENDS ${HALDEN_DEJAVU_DIR}/${face}
    VERBATIM)
  list(APPEND staged_face_files ${out})
endforeach()
add_custom_target(halden_staged_faces DEPENDS ${staged_face_files})
add_dependencies(halden_resources halden_staged_faces)
