# zt_vst3_bundle(<target> NAME <bundle name> SOURCES <files>...
#                [DEPENDS <targets or libraries>...] [OUTPUT_DIRECTORY <dir>]
#                [EXPORTS <symbol>...] [DATA <folder>...] [INSTALL])
#
# Builds a Linux VST3 module: a MODULE library at
#   <dir>/<name>.vst3/Contents/<arch>-linux/<name>.so
# (<dir> defaults to ZT_PLUGIN_OUTPUT_DIRECTORY, <arch> is the processor,
# x86_64 here); the target's property ZT_BUNDLE holds the bundle's path
# (for $<TARGET_PROPERTY:<target>,ZT_BUNDLE>). The entry points ModuleEntry, ModuleExit and GetPluginFactory
# come from Platform/VST3/ZT_Vst3ModuleEntry.cpp inside zt_layer_vst3 (linked
# here, and pulled in with -u, since nothing in the module calls them); the
# module's own sources
# define ZT_Vst3::createModuleFactory. A version script exports those three
# symbols (and EXPORTS, named as the linker sees them) and nothing else, and
# the module's own code is compiled with hidden visibility, so that several
# modules with copies of our code can share a host process. --no-undefined
# makes a missing symbol a link error rather than a load failure in the host.
#
# The module is self-contained (zt_self_contained_module,
# cmake/ModuleLinks.cmake): outside libraries with a static archive are
# linked in, and those Debian ships only as shared objects are copied into
# Contents/<arch>-linux/ beside it (RUNPATH $ORIGIN). INSTALL: installed into
# <prefix>/lib/vst3 (the product's own bundle). DATA: folders of the
# staged content (below <build>/share) the bundle carries in
# Contents/Resources (zt_module_data, cmake/ModuleLinks.cmake).
#
# The sanitizer build also makes <target>_unsanitized (zt_unsanitized_module),
# <dir>/unsanitized/<name>.vst3: the same sources and the same link over the
# _plain copies of our libraries (zt_plain), without the sanitizer flags, for
# an outside host's scanner. It is built only when a test asks for it.
function(zt_vst3_bundle target)
  cmake_parse_arguments(A "INSTALL" "NAME;OUTPUT_DIRECTORY" "SOURCES;DEPENDS;EXPORTS;DATA" ${ARGN})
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
  zt_module_twins(twins)
  foreach(suffix IN ITEMS "" ${twins})
    set(module ${target}${suffix})
    zt_add_module(${target} "${suffix}" ${A_OUTPUT_DIRECTORY} SOURCES ${A_SOURCES}
                  LINK ${A_DEPENDS} zt_layer_vst3)
    set(dir ${ZT_MODULE_DIR})
    set(binaries ${dir}/${A_NAME}.vst3/Contents/${arch}-linux)
    set_target_properties(${module} PROPERTIES
      PREFIX ""
      SUFFIX ".so"
      OUTPUT_NAME ${A_NAME}
      LIBRARY_OUTPUT_DIRECTORY ${binaries}
      CXX_VISIBILITY_PRESET hidden
      C_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      ZT_BUNDLE ${dir}/${A_NAME}.vst3)
    set(sanitized)
    if(ZT_SANITIZE AND NOT suffix)
      set(sanitized SANITIZED)
    endif()
    zt_self_contained_module(${module} ${sanitized} LIBS_DIR ${binaries} RUNPATH "$ORIGIN"
      EXPORTS ModuleEntry ModuleExit GetPluginFactory ${A_EXPORTS})
    if(A_DATA)
      zt_module_data(${module} ${dir}/${A_NAME}.vst3/Contents/Resources ${A_DATA})
    endif()
  endforeach()
  if(A_INSTALL)
    zt_install_module(${target} VST3)
  endif()
endfunction()
