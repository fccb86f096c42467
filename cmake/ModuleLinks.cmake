# How a plug-in module carries what it needs, so that it loads on Linux
# systems other than the build machine (included by cmake/Dependencies.cmake,
# used by cmake/ZtTargets.cmake, cmake/Vst2Module.cmake and
# cmake/Vst3Bundle.cmake).
#
# - Outside libraries that Debian ships as a static archive are linked into
#   the modules (zt_static_variant): every library made by zt_library names
#   its outside dependencies as usual, and the link of a module (a target
#   with the property ZT_SELF_CONTAINED) takes the archive where programs and
#   tests take the shared object. Debian builds its archives as
#   position-independent code, but some for programs only (see
#   cmake/Dependencies.cmake): only those that address no data outside
#   themselves directly can go into a shared module.
# - Libraries Debian ships only as shared objects, or whose archive a module
#   cannot take (zt_shared_only), are copied
#   next to the module by tools/bundle-module.py after each link, with the
#   Debian copyright file of each, and found through the module's RUNPATH.
#   The module's direct needs must be base libraries (ZT_MODULE_BASE_LIBRARIES)
#   or declared shared-only ones: anything else fails the build.
# - Only the entry points are exported (a version script per module).
# - Modules that outside hosts load (every module but the sanitizer build's
#   instrumented ones) are stripped after the link; their symbols and debug
#   information stay in ZT_MODULE_DEBUG_DIR.

# The libraries every Linux desktop has, which a module may need from the
# system: the C and C++ runtimes, libuuid (util-linux), the X11, cairo,
# fontconfig and FreeType libraries of an editor, and OpenSSL 3's libcrypto
# (which libzip needs). Sonames. The modules need the C runtime of 2022 on
# (GLIBC_2.35, GLIBCXX_3.4.30); every distribution that has it ships
# OpenSSL 3 in its base system (systemd, OpenSSH and curl link it), so a
# 4.7 MB copy of libcrypto beside each module would only weigh.
set(ZT_MODULE_BASE_LIBRARIES
    libc.so.6 libm.so.6 libpthread.so.0 libdl.so.2 librt.so.1 ld-linux-x86-64.so.2
    libstdc++.so.6 libgcc_s.so.1 libuuid.so.1
    libX11.so.6 libXext.so.6 libcairo.so.2 libfontconfig.so.1 libfreetype.so.6
    libcrypto.so.3)
# The sanitizer runtimes, which the instrumented modules of the sanitizer
# build need from the process that loads them (our test programs)
# (GCC's two, clang's one shared runtime).
set(ZT_SANITIZER_RUNTIMES libasan.so.8 libubsan.so.1 libclang_rt.asan-x86_64.so)
# Where the symbols of the stripped modules go (<module target>.debug), in
# the build folder, never into a bundle.
set(ZT_MODULE_DEBUG_DIR ${CMAKE_BINARY_DIR}/debug)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# zt_static_variant(<outside target> <archive file name> [LINK <item>...])
#
# Declares the static archive that replaces <outside target> in a module's
# link, with what the archive itself needs (other outside targets, which
# are replaced in turn, or system libraries such as m).
function(zt_static_variant target archive)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  string(MAKE_C_IDENTIFIER "zt_static_${target}" variant)
  find_library(${variant}_ARCHIVE NAMES ${archive} NO_CACHE)
  if(NOT ${variant}_ARCHIVE)
    message(FATAL_ERROR "${archive} (the static form of ${target}) is not installed")
  endif()
  zt_self_contained_links(link ${A_LINK})
  add_library(${variant} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${variant} PROPERTIES
    INTERFACE_LINK_LIBRARIES "${${variant}_ARCHIVE};${link}")
  set_property(GLOBAL PROPERTY ZT_STATIC_VARIANT_${variant} ${variant})
endfunction()

# zt_replace_dependency(<outside target> <replacement>)
#
# Every library made by zt_library links <replacement> where it names
# <outside target>, in every build (for an outside library whose shared
# object no module may need and which has no archive).
function(zt_replace_dependency target replacement)
  string(MAKE_C_IDENTIFIER "zt_static_${target}" variant)
  set_property(GLOBAL PROPERTY ZT_REPLACED_${variant} ${replacement})
endfunction()

# zt_self_contained_links(<out-var> <target or library>...)
#
# The items as a library made by zt_library links them: an outside target
# with a static variant becomes "the archive when a self-contained module
# links it, else the target" (the generator expression is evaluated for the
# target being linked).
function(zt_self_contained_links out)
  set(mapped)
  foreach(item IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "zt_static_${item}" variant)
    get_property(found GLOBAL PROPERTY ZT_STATIC_VARIANT_${variant})
    get_property(replacement GLOBAL PROPERTY ZT_REPLACED_${variant})
    if(replacement)
      list(APPEND mapped ${replacement})
    elseif(found)
      list(APPEND mapped "$<IF:$<BOOL:$<TARGET_PROPERTY:ZT_SELF_CONTAINED>>,${variant},${item}>")
    else()
      list(APPEND mapped ${item})
    endif()
  endforeach()
  set(${out} ${mapped} PARENT_SCOPE)
endfunction()

# zt_shared_only(<outside target>...)
#
# Declares outside libraries that Debian ships only as shared objects: a
# module that needs one carries a copy. Collects their library files.
function(zt_shared_only)
  get_property(files GLOBAL PROPERTY ZT_SHARED_ONLY_FILES)
  foreach(target IN LISTS ARGN)
    get_target_property(items ${target} INTERFACE_LINK_LIBRARIES)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(location ${target} LOCATION)
      list(APPEND items ${location})
    endif()
    foreach(item IN LISTS items)
      if(IS_ABSOLUTE "${item}" AND EXISTS "${item}")
        list(APPEND files ${item})
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY ZT_SHARED_ONLY_FILES ${files})
endfunction()

# zt_self_contained_module(<module target> LIBS_DIR <dir> RUNPATH <path>
#                          EXPORTS <symbol>... [SANITIZED])
#
# Makes <module target> self-contained: the static variants in its link,
# only EXPORTS in its dynamic symbol table (a version script; every other
# symbol, ours, the archives' and the C++ runtime's template copies, is
# local), no shared library it does not use (--as-needed), RUNPATH <path>
# (relative to $ORIGIN, the module's folder), and after each link the
# shared-only libraries it needs, with their copyright files and those of
# the archives it took code from, copied into LIBS_DIR. SANITIZED: the
# instrumented module of the sanitizer build, which may need the sanitizer
# runtimes.
function(zt_self_contained_module module)
  cmake_parse_arguments(A "SANITIZED" "LIBS_DIR;RUNPATH" "EXPORTS" ${ARGN})
  list(JOIN A_EXPORTS ";\n    " exported)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${module}.exports.map)
  file(CONFIGURE OUTPUT ${map} CONTENT
       "/* The module's entry points; everything else is local. */\n{\n  global:\n    ${exported};\n  local:\n    *;\n};\n")
  set(ldmap ${CMAKE_CURRENT_BINARY_DIR}/${module}.ldmap)
  set_target_properties(${module} PROPERTIES
    ZT_SELF_CONTAINED ON
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${A_RUNPATH}")
  set_property(TARGET ${module} APPEND PROPERTY LINK_DEPENDS ${map})
  target_link_options(${module} PRIVATE
    -Wl,--version-script=${map} -Wl,--no-undefined -Wl,--as-needed -Wl,--enable-new-dtags
    -Wl,-Map=${ldmap} $<$<CONFIG:Release>:-Wl,--gc-sections>)
  foreach(symbol IN LISTS A_EXPORTS)
    target_link_options(${module} PRIVATE -Wl,--undefined=${symbol})
  endforeach()
  # The sanitizer build links its modules with lld too, as its programs
  # (the instrumented Pulsemire.so: 2.6 s of CPU against GNU ld's 6.7 s);
  # bundle-module.py reads either linker's map. The release build, which
  # makes what ships, keeps GNU ld.
  if(ZT_SANITIZE AND ZT_TEST_LINKER_OPTION)
    target_link_options(${module} PRIVATE ${ZT_TEST_LINKER_OPTION})
  endif()

  get_property(shared_only GLOBAL PROPERTY ZT_SHARED_ONLY_FILES)
  set(base ${ZT_MODULE_BASE_LIBRARIES})
  set(strip)
  if(A_SANITIZED)
    list(APPEND base ${ZT_SANITIZER_RUNTIMES})
  else()
    # What an outside host loads ships stripped; its symbols stay in the
    # build folder for reading crash reports (ZT_MODULE_DEBUG_DIR).
    set(strip --debug-file ${ZT_MODULE_DEBUG_DIR}/${module}.debug)
  endif()
  add_custom_command(TARGET ${module} POST_BUILD
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/bundle-module.py
            --module $<TARGET_FILE:${module}> --libs ${A_LIBS_DIR} --link-map ${ldmap}
            --build-root ${CMAKE_BINARY_DIR}
            --base ${base} --shared-only ${shared_only} ${strip}
    VERBATIM)
endfunction()

# zt_module_data(<module target> <root> <folder>...)
#
# The data a module carries: each <folder> of the content the build stages
# below <build>/share (target zt_content) copied, with its times, to
# <root>/<folder>, where the module finds it before any installation
# (Platform/ZT_DataPlaces.h): a VST3 bundle copied on its own still opens
# its editor. The copy is made again when the staged content changes.
function(zt_module_data module root)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${module}.data-copied)
  set(commands)
  foreach(folder IN LISTS ARGN)
    list(APPEND commands
         COMMAND ${CMAKE_COMMAND} -E rm -rf ${root}/${folder}
         COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/${folder}
         # cp -a keeps the files' times: the tags database must stay newer
         # than its tag set, or the product would rebuild it in place.
         COMMAND cp -a ${CMAKE_BINARY_DIR}/share/${folder}/. ${root}/${folder}/)
  endforeach()
  add_custom_command(OUTPUT ${stamp} ${commands}
                     COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                     DEPENDS ${ZT_STAGED_CONTENT_STAMP}
                     COMMENT "Copying the data ${module} carries" VERBATIM)
  add_custom_target(${module}_data DEPENDS ${stamp})
  add_dependencies(${module}_data zt_content)
  add_dependencies(${module} ${module}_data)
endfunction()

# zt_install_module(<module target> <kind>)
#
# Installs a module made by zt_vst2_module (kind VST2: <prefix>/lib/vst/
# <Name>.so, its hidden .<Name>.libs folder and the <Name>.resources folder
# of the data it carries) or zt_vst3_bundle (kind VST3: the
# bundle into <prefix>/lib/vst3/), the folders Linux hosts search below
# /usr and /usr/local. The sanitizer build installs the module's
# unsanitized twin: an instrumented module loads only into a process that
# carries the sanitizer runtime, so an installation from that build would
# not load in any host (the install tests use this).
function(zt_install_module module kind)
  zt_unsanitized_module(installed ${module})
  if(kind STREQUAL "VST3")
    get_target_property(bundle ${installed} ZT_BUNDLE)
    install(DIRECTORY ${bundle} DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
  else()
    get_target_property(libs ${installed} ZT_LIBS_DIR)
    get_target_property(data ${installed} ZT_DATA_DIR)
    install(PROGRAMS $<TARGET_FILE:${installed}> DESTINATION lib/vst)
    install(DIRECTORY ${libs} DESTINATION lib/vst USE_SOURCE_PERMISSIONS)
    if(data)
      install(DIRECTORY ${data} DESTINATION lib/vst USE_SOURCE_PERMISSIONS)
    endif()
  endif()
endfunction()
