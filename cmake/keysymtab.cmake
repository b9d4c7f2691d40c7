# The key symbol to Unicode table of the key translation, generated from the
# installed X key symbol definitions (x11proto-dev) into the build folder.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_file(HALDEN_KEYSYMDEF X11/keysymdef.h REQUIRED)
set(HALDEN_KEYSYMTAB ${CMAKE_BINARY_DIR}/generated/WIN_keysymtab.inc)
add_custom_command(
  OUTPUT ${HALDEN_KEYSYMTAB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make_keysymtab.py ${HALDEN_KEYSYMDEF} ${HALDEN_KEYSYMTAB}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_keysymtab.py ${HALDEN_KEYSYMDEF}
  COMMENT "Generating the key symbol table"
  VERBATIM)
target_sources(halden_engine PRIVATE ${HALDEN_KEYSYMTAB})
target_include_directories(halden_engine PRIVATE ${CMAKE_BINARY_DIR}/generated)
