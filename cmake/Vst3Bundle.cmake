# zt_vst3_bundle(<target> NAME <bundle name> SOURCES <files>...
#                [DEPENDS <targets or libraries>...] [OUTPUT_DIRECTORY <dir>])
#
# Builds a Linux VST3 module: a MODULE library at
#   <dir>/<name>.vst3/Contents/<arch>-linux/<name>.so
# (<dir> defaults to ZT_PLUGIN_OUTPUT_DIRECTORY, <arch> is the processor,
# x86_64 here). The entry points ModuleEntry, ModuleExit and GetPluginFactory
# come from Platform/VST3/ZT_Vst3ModuleEntry.cpp inside zt_platform (pulled in
# with -u, since nothing in the module calls them); the module's own sources
# define ZT_Vst3::createModuleFactory. A version script exports those three
# symbols and nothing else, and the module's own code is compiled with hidden
# visibility, so that several modules with copies of our code can share a
# host process. --no-undefined makes a missing symbol a link error rather
# than a load failure in the host.
function(zt_vst3_bundle target)
  cmake_parse_arguments(A "" "NAME;OUTPUT_DIRECTORY" "SOURCES;DEPENDS" ${ARGN})
  if(NOT A_NAME)
    message(FATAL_ERROR "zt_vst3_bundle(${target}): NAME is required")
  endif()
  if(NOT A_OUTPUT_DIRECTORY)
    set(A_OUTPUT_DIRECTORY ${ZT_PLUGIN_OUTPUT_DIRECTORY})
  endif()
  set(arch ${CMAKE_SYSTEM_PROCESSOR})
  if(arch STREQUAL "AMD64" OR arch STREQUAL "amd64")
    set(arch x86_64)
  endif()
  add_library(${target} MODULE ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPENDS})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    OUTPUT_NAME ${A_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIRECTORY}/${A_NAME}.vst3/Contents/${arch}-linux
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/Vst3Exports.map)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/Vst3Exports.map
    -Wl,--no-undefined
    -Wl,-u,ModuleEntry -Wl,-u,ModuleExit -Wl,-u,GetPluginFactory)
endfunction()

# zt_strip_sanitizers(<target>)
#
# Removes the sanitizer flags the sanitizer build adds to every target, for
# a module that must load into a process without the sanitizer runtime (a
# host's plug-in scanner). Such a target must not link libraries built with
# the flags: it compiles the sources it needs itself.
function(zt_strip_sanitizers target)
  foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(opts ${target} ${prop})
    if(opts)
      list(FILTER opts EXCLUDE REGEX "sanitize")
      set_target_properties(${target} PROPERTIES ${prop} "${opts}")
    endif()
  endforeach()
  get_target_property(defs ${target} COMPILE_DEFINITIONS)
  if(defs)
    list(FILTER defs EXCLUDE REGEX "^ZT_SANITIZE")
    set_target_properties(${target} PROPERTIES COMPILE_DEFINITIONS "${defs}")
  endif()
endfunction()
