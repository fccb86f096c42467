# zt_vst2_module(<target>
#                FACTORY <function>          creates the effect: AudioEffectX-derived* (audioMasterCallback)
#                HEADER <path>               declares FACTORY; path from the project root
#                [OUTPUT_NAME <Name>]        file name without .so; default <target>
#                [OUTPUT_DIRECTORY <dir>]    default ${ZT_PLUGIN_OUTPUT_DIRECTORY}
#                [SOURCES <file>...]         compiled into the module itself
#                [LINK <target>...]          libraries the effect needs (zt_layer_vst2 is added)
#                [EXPORTS <symbol>...]       further exports defined in SOURCES or LINK, named
#                                            as the linker sees them (mangled for C++)
#                [DATA <folder>...]          folders of the staged content (below
#                                            <build>/share) carried in <dir>/<Name>.resources
#                                            (zt_module_data, cmake/ModuleLinks.cmake)
#                [INSTALL]                   installed into <prefix>/lib/vst (the product's own)
#
# Builds a Linux VST 2.4 module, <dir>/<Name>.so, as a MODULE library. A
# generated source defines the entry points VSTPluginMain and, for older
# hosts, main, both calling ZT_VST2::pluginMain with FACTORY. A version
# script exports those (and EXPORTS) and hides every other symbol, so that
# two modules built from different versions of our libraries never bind
# to each other's code inside one host process. --no-undefined makes a
# module that a host could not load fail at link time instead.
#
# The module is self-contained (zt_self_contained_module,
# cmake/ModuleLinks.cmake): outside libraries with a static archive are
# linked in, and those Debian ships only as shared objects are copied into
# the hidden folder <dir>/.<Name>.libs/ beside it (RUNPATH
# $ORIGIN/.<Name>.libs). Hosts search their VST folders, with every folder
# below, for plug-ins, and no two alike: Qtractor (0.9.31) tries every file
# named like a shared library, versioned sonames such as libgig.so.10
# included, and printed "plugin file error" for each of the seven copies
# while they lay in a visible <Name>.libs/; it passes over hidden folders.
# Ardour (7.3) enters hidden folders too, but takes only names ending in
# ".so", which no copy has (they keep their versioned sonames). Both were
# run on this layout (tools/check-install.py, checks ardour and qtractor).
#
# The sanitizer build also makes <target>_unsanitized (zt_unsanitized_module),
# <dir>/unsanitized/<Name>.so: the same sources and the same link over the
# _plain copies of our libraries (zt_plain), without the sanitizer flags. An
# instrumented module loads only into a process that carries the sanitizer
# runtime (our own test programs); a real host's scanner needs this kind. It
# is built only when a test asks for it.

set(ZT_VST2_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(zt_vst2_module target)
  cmake_parse_arguments(A "INSTALL" "FACTORY;HEADER;OUTPUT_NAME;OUTPUT_DIRECTORY"
                        "SOURCES;LINK;EXPORTS;DATA" ${ARGN})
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

  set(libs .${A_OUTPUT_NAME}.libs)
  zt_module_twins(twins)
  foreach(suffix IN ITEMS "" ${twins})
    set(module ${target}${suffix})
    zt_add_module(${target} "${suffix}" ${A_OUTPUT_DIRECTORY}
                  SOURCES ${entry} ${A_SOURCES} LINK ${A_LINK} zt_layer_vst2)
    set_target_properties(${module} PROPERTIES
      PREFIX "" SUFFIX ".so" OUTPUT_NAME ${A_OUTPUT_NAME}
      LIBRARY_OUTPUT_DIRECTORY ${ZT_MODULE_DIR}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
      ZT_LIBS_DIR ${ZT_MODULE_DIR}/${libs})
    set(sanitized)
    if(ZT_SANITIZE AND NOT suffix)
      set(sanitized SANITIZED)
    endif()
    zt_self_contained_module(${module} ${sanitized}
      LIBS_DIR ${ZT_MODULE_DIR}/${libs} RUNPATH "$ORIGIN/${libs}"
      EXPORTS VSTPluginMain main ${A_EXPORTS})
    if(A_DATA)
      set(data ${ZT_MODULE_DIR}/${A_OUTPUT_NAME}.resources)
      set_target_properties(${module} PROPERTIES ZT_DATA_DIR ${data})
      zt_module_data(${module} ${data} ${A_DATA})
    endif()
  endforeach()
  if(A_INSTALL)
    zt_install_module(${target} VST2)
  endif()
endfunction()
