# zt_plain_libraries(TARGETS <target>...)
#
# Makes <target>_plain for each of our libraries listed: the same sources,
# compiled without the sanitizer flags of the test build (ASan/UBSan), for
# a plug-in module that an outside host's scanner loads (an instrumented
# module only loads into a process that carries the sanitizer runtime).
# Each copy links the _plain copies of those of its dependencies that are
# listed too; dependencies on our other libraries are left out (a module
# that needs one of them fails to link with --no-undefined, which says
# which to add), outside libraries are kept.
#
# Source-file properties set in a library's own folder (compile options of
# single files) do not reach a copy made in another folder.
function(zt_plain_libraries)
  cmake_parse_arguments(A "" "" "TARGETS" ${ARGN})
  foreach(target IN LISTS A_TARGETS)
    if(TARGET ${target}_plain)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
      add_library(${target}_plain INTERFACE)
      set(scope INTERFACE)
    else()
      get_target_property(sources ${target} SOURCES)
      get_target_property(dir ${target} SOURCE_DIR)
      set(absolute)
      foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
        list(APPEND absolute ${path})
      endforeach()
      get_target_property(deps ${target} LINK_LIBRARIES)
      add_library(${target}_plain STATIC ${absolute})
      zt_strip_sanitizers(${target}_plain)
      set(scope PRIVATE)
    endif()
    set(mapped)
    foreach(dep IN LISTS deps)
      if(NOT dep)
        continue()
      endif()
      if(dep IN_LIST A_TARGETS)
        list(APPEND mapped ${dep}_plain)
      elseif(NOT dep MATCHES "^(zt_|pm_)")
        list(APPEND mapped ${dep})
      endif()
    endforeach()
    target_link_libraries(${target}_plain ${scope} ${mapped})
  endforeach()
endfunction()
