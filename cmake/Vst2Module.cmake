# zt_vst2_module(<target>
#                FACTORY <function>          creates the effect: AudioEffectX-derived* (audioMasterCallback)
#                HEADER <path>               declares FACTORY; path from the project root
#                [OUTPUT_NAME <Name>]        file name without .so; default <target>
#                [OUTPUT_DIRECTORY <dir>]    default ${ZT_PLUGIN_OUTPUT_DIRECTORY}
#                [SOURCES <file>...]         compiled into the module itself
#                [LINK <target>...]          libraries the effect needs (zt_platform is added)
#                [EXPORTS <symbol>...]       further exports defined in SOURCES or LINK, named
#                                            as the linker sees them (mangled for C++)
#                [WITHOUT_SANITIZERS])
#
# Builds a Linux VST 2.4 module, <dir>/<Name>.so, as a MODULE library. A
# generated source defines the entry points VSTPluginMain and, for older
# hosts, main, both calling ZT_VST2::pluginMain with FACTORY. A version
# script exports those (and EXPORTS) and hides every other symbol, so that
# two modules built from different versions of our libraries never bind
# to each other's code inside one host process. --no-undefined makes a
# module that a host could not load fail at link time instead.
#
# WITHOUT_SANITIZERS builds the module without the ASan/UBSan flags of the
# test build and compiles the VST 2.4 layer (Platform/VST2/*.cpp) into it
# instead of linking zt_platform, which is instrumented there. An
# instrumented module loads only into a process that carries the
# sanitizer runtime (our own test programs); a real host's scanner needs
# this kind. LINK must then name only uninstrumented libraries.

set(ZT_VST2_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(zt_vst2_module target)
  cmake_parse_arguments(A "WITHOUT_SANITIZERS" "FACTORY;HEADER;OUTPUT_NAME;OUTPUT_DIRECTORY"
                        "SOURCES;LINK;EXPORTS" ${ARGN})
  if(NOT A_FACTORY OR NOT A_HEADER)
    message(FATAL_ERROR "zt_vst2_module(${target}): FACTORY and HEADER are required")
  endif()
  if(NOT A_OUTPUT_NAME)
    set(A_OUTPUT_NAME ${target})
  endif()
  if(NOT A_OUTPUT_DIRECTORY)
    set(A_OUTPUT_DIRECTORY ${ZT_PLUGIN_OUTPUT_DIRECTORY})
  endif()

  set(ZT_VST2_TARGET ${target})
  set(ZT_VST2_FACTORY ${A_FACTORY})
  set(ZT_VST2_HEADER ${A_HEADER})
  set(entry ${CMAKE_CURRENT_BINARY_DIR}/${target}_vst2_entry.cpp)
  configure_file(${ZT_VST2_CMAKE_DIR}/Vst2ModuleEntry.cpp.in ${entry} @ONLY)

  add_library(${target} MODULE ${entry} ${A_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${A_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  set(exports VSTPluginMain main ${A_EXPORTS})
  list(JOIN exports "; " exported)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.vst2.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global: ${exported};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined)
  foreach(symbol IN LISTS A_EXPORTS)
    target_link_options(${target} PRIVATE -Wl,--undefined=${symbol})
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})

  if(A_WITHOUT_SANITIZERS)
    file(GLOB layer CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Platform/VST2/*.cpp)
    target_sources(${target} PRIVATE ${layer})
    foreach(property COMPILE_OPTIONS LINK_OPTIONS)
      get_target_property(options ${target} ${property})
      if(options)
        # The flags only: the module's own paths (its version script in an
        # "unsanitized" folder) may contain the word.
        list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
        set_property(TARGET ${target} PROPERTY ${property} ${options})
      endif()
    endforeach()
    target_link_libraries(${target} PRIVATE ${A_LINK})
  else()
    target_link_libraries(${target} PRIVATE ${A_LINK} zt_platform)
  endif()
endfunction()
