# Embedded files: each file becomes one object holding the symbols
# _binary_<name>_start, _binary_<name>_end and _binary_<name>_size, where <name>
# is the file name with every '.' and '-' turned into '_' (the form GNU ld
# gives a raw binary input). Programs are linked with ENABLE_EXPORTS, so the
# symbols reach the dynamic symbol table, where UTL_resource_get_memory finds
# them by name at run time ("RESOURCE:<file name>").
#
#   every file under resources/ (any depth, dot-files and resources/art/
#   skipped) is embedded into
#   every program linked with halden_engine: the installer, tools, tests, fuzz
#   targets.
#
#   halden_add_resource(<file> [NAME <name>] [DEPENDS <file-or-target>...])
#     embeds one more file the same way, e.g. an image that a generator in
#     tools/ writes into the build folder at build time.
#
#   halden_embed_test_resources(<target> <sub>)
#     embeds tests/<sub>/resources/* into that one test executable only.
#
# Names may hold only letters, digits, '_', '.' and '-'; anything else could
# never be found at run time, so it stops the configuration here instead.

find_program(HALDEN_LD NAMES ld.bfd ld REQUIRED)
find_program(HALDEN_OBJCOPY NAMES objcopy REQUIRED)

# Makes the object for one file and returns its path in out_var.
# set_name keeps the staging folders of different sets apart.
function(_halden_resource_object out_var set_name file name)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "DEPENDS")
  if(NOT name MATCHES "^[A-Za-z0-9_.-]+$")
    message(FATAL_ERROR "embedded file '${file}': the name '${name}' may hold only "
                        "letters, digits, '_', '.' and '-'")
  endif()
  string(REGEX REPLACE "[.-]" "_" symbol "${name}")
  get_property(taken GLOBAL PROPERTY HALDEN_RESOURCE_SYMBOLS_${set_name})
  get_property(taken_main GLOBAL PROPERTY HALDEN_RESOURCE_SYMBOLS_main)
  if(symbol IN_LIST taken OR symbol IN_LIST taken_main)
    message(FATAL_ERROR "embedded file '${file}': another embedded file already "
                        "has the symbol name '${symbol}'")
  endif()
  set_property(GLOBAL APPEND PROPERTY HALDEN_RESOURCE_SYMBOLS_${set_name} ${symbol})

  # ld names the symbols after the input path as given, so it reads a copy
  # named exactly <name> from the staging folder.
  set(stage ${CMAKE_BINARY_DIR}/embedded/${set_name})
  set(obj ${stage}/objects/${symbol}.o)
  # the command runs inside the staging folder, and generators other than
  # Ninja enter it before any of the command's own steps could make it
  file(MAKE_DIRECTORY ${stage}/objects)
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${stage}/${name}
    COMMAND ${HALDEN_LD} -r -b binary -z noexecstack -o ${obj} ${name}
    # embedded bytes are never written: keep them in read-only memory
    COMMAND ${HALDEN_OBJCOPY} --rename-section .data=.rodata,alloc,load,readonly,data,contents ${obj}
    WORKING_DIRECTORY ${stage}
    DEPENDS ${file} ${arg_DEPENDS}
    COMMENT "Embedding ${name}"
    VERBATIM)
  set_source_files_properties(${obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${out_var} ${obj} PARENT_SCOPE)
endfunction()

add_custom_target(halden_resources)
add_dependencies(halden_engine halden_resources)

function(halden_add_resource file)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME" "DEPENDS")
  if(NOT arg_NAME)
    get_filename_component(arg_NAME ${file} NAME)
  endif()
  _halden_resource_object(obj main ${file} ${arg_NAME} DEPENDS ${arg_DEPENDS})
  # objects on the interface reach every program's link line whole, so their
  # symbols are kept although no code refers to them
  target_sources(halden_engine INTERFACE ${obj})
  set_property(TARGET halden_resources APPEND PROPERTY SOURCES ${obj})
endfunction()

function(halden_embed_test_resources target sub)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${sub}/resources/*)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    if(name MATCHES "^\\.")
      continue()
    endif()
    _halden_resource_object(obj ${target} ${file} ${name})
    target_sources(${target} PRIVATE ${obj})
  endforeach()
endfunction()

file(GLOB_RECURSE HALDEN_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
foreach(file IN LISTS HALDEN_RESOURCE_FILES)
  get_filename_component(name ${file} NAME)
  # resources/art/ holds what the build paints pictures from, not what it embeds
  string(FIND "${file}" "${CMAKE_SOURCE_DIR}/resources/art/" art_pos)
  if(name MATCHES "^\\." OR art_pos EQUAL 0)
    continue()
  endif()
  halden_add_resource(${file})
endforeach()
