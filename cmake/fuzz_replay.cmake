# The inputs that fuzz runs kept (fuzz/regressions/<target>/, where <target>
# is the fuzz target's name as built, e.g. fuzz_png_reader) replayed by every
# build, without libFuzzer: each fuzz/<name>.cpp is compiled into one
# executable, fuzz_replay, under a name of its own, and ctest runs one test
# per target over its folder (a target with no folder yet replays nothing).

file(GLOB HALDEN_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
set(table "")
set(names "")
foreach(src IN LISTS HALDEN_FUZZ_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  list(APPEND names fuzz_${name})
  set_source_files_properties(${src} PROPERTIES
    COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=replay_one_input_${name}")
  string(APPEND table "extern \"C\" int replay_one_input_${name}(const uint8_t*, size_t);\n")
endforeach()
string(APPEND table "const replay_target replay_targets[] = {\n")
foreach(src IN LISTS HALDEN_FUZZ_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  string(APPEND table "    {\"fuzz_${name}\", &replay_one_input_${name}},\n")
endforeach()
string(APPEND table "};\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_replay_table/replay_targets.inc CONTENT "${table}")

add_executable(fuzz_replay ${CMAKE_SOURCE_DIR}/fuzz/replay/replay_main.cpp ${HALDEN_FUZZ_SOURCES})
target_include_directories(fuzz_replay PRIVATE ${CMAKE_BINARY_DIR}/fuzz_replay_table ${CMAKE_SOURCE_DIR}/fuzz)
target_link_libraries(fuzz_replay PRIVATE halden_engine)
set_target_properties(fuzz_replay PROPERTIES ENABLE_EXPORTS ON)

# a folder named after no target is a mistake that would replay nothing
file(GLOB kept_folders LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/fuzz/regressions/*)
foreach(folder IN LISTS kept_folders)
  get_filename_component(folder_name ${folder} NAME)
  if(IS_DIRECTORY ${folder} AND NOT folder_name IN_LIST names)
    message(FATAL_ERROR "fuzz/regressions/${folder_name}: no fuzz target of that name "
                        "(the folders are named after the targets: ${names})")
  endif()
endforeach()

foreach(name IN LISTS names)
  add_test(NAME fuzz_replay.${name}
           COMMAND fuzz_replay ${name} ${CMAKE_SOURCE_DIR}/fuzz/regressions/${name})
  set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS unit)
endforeach()
