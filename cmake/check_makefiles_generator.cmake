# A fresh configure with the Unix Makefiles generator, then one embedded
# file built the way make builds it (inside its staging folder): the build
# must not depend on Ninja making folders first.
#   cmake -DSOURCE_DIR=<src> -DWORK_DIR=<empty folder> -P check_makefiles_generator.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G "Unix Makefiles" -DHALDEN_TESTS=OFF
  RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring with Unix Makefiles failed")
endif()
file(STRINGS ${WORK_DIR}/CMakeFiles/halden_resources.dir/build.make rules
     REGEX "^embedded/main/objects/[A-Za-z0-9_]+\\.o:")
list(GET rules 0 rule)
string(REGEX REPLACE ":.*" "" object "${rule}")
execute_process(
  COMMAND make -f CMakeFiles/halden_resources.dir/build.make ${object}
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE built)
if(NOT built EQUAL 0 OR NOT EXISTS ${WORK_DIR}/${object})
  message(FATAL_ERROR "make could not build ${object}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
