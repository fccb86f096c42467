# zt_library(<target> [EXCLUDE <subfolder>...] [DEPENDS <target or library>...])
#
# Makes the static library of the current source folder from every .cpp/.c
# file below it (sub-folders that are targets of their own are EXCLUDEd).
# Dependencies are linked PRIVATE: a folder reaches another folder's code only
# by naming it here, and every folder names only folders below it.
function(zt_library target)
  cmake_parse_arguments(A "" "" "EXCLUDE;DEPENDS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(sub IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_link_libraries(${target} PRIVATE ${A_DEPENDS})
  else()
    # A folder without sources yet is still a target, so that the layering
    # is declared in one place from the start.
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${A_DEPENDS})
  endif()
endfunction()

# zt_test_suite(<folder> DEPENDS <targets>...)
#
# One GoogleTest program per source folder, from every .cpp in
# tests/<folder>; each TEST is registered with CTest on its own.
function(zt_test_suite folder)
  cmake_parse_arguments(A "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "tests_${folder}")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} zt_testsupport GTest::gtest GTest::gmock
                        GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ZT_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
