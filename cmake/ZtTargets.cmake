# zt_library(<target> [TEST_OPTIONS] [EXCLUDE <subfolder>...]
#            [DEPENDS <target or library>...])
#
# Makes the static library of the current source folder from every .cpp/.c
# file below it (sub-folders that are targets of their own are EXCLUDEd).
# Dependencies are linked PRIVATE: a folder reaches another folder's code only
# by naming it here, and every folder names only folders below it.
#
# Libraries are left out of "all": a build compiles those that its modules,
# programs and tests link (the release build: what the shipped modules and
# the render host need; the test build: everything, through the tests).
#
# The sanitizer build also declares <target>_plain, the one unsanitized copy
# of the library (see zt_plain below): only a module that an outside scanner
# loads pulls it in, so a library no such module needs is compiled once.
#
# TEST_OPTIONS: code whose speed the tests barely feel (the file layer, the
# editor, the frame, the platform's services, the interface layers and the
# front ends, the tools' libraries) is compiled in the sanitizer build with
# the test code's options (ZT_TEST_COMPILE_OPTIONS, the test preset: -O0),
# which cut its compile time by 15 to 70 % (measured on single units); the
# engine's signal code (the object library, the instrument) keeps -O1,
# which the tests that render audio need. The release build compiles every
# library alike.
#
# OPTIMISED <file>...: with TEST_OPTIONS, the library's files (paths from
# its folder) that run per pixel, per block or per line of text keep the
# build's own optimisation (the test preset: -O1): in the sanitizer build
# they are a unit of their own, the object library <target>_optimised,
# whose objects the library's archive holds. The software renderer's
# fills, filters and compositing at -O0 were most of the CPU of the
# editor's picture tests (the tests of the product's editor took about
# half the time with the editor at -O1), and its seven files at -O1 cost a
# few seconds of compile where the whole editor would cost some 85 s more.
# The frame's render, parameter and patch-text files and the platform's FFT
# and PNG coder are the same case: with them at -O1 the frame, the platform
# and the layers at -O0 took about 90 s less to compile, and a full test run
# about 8 s more.
function(zt_library target)
  cmake_parse_arguments(A "TEST_OPTIONS" "" "EXCLUDE;DEPENDS;OPTIMISED" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(sub IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZT_LIBRARIES ${target})
  # Outside libraries with a static archive: the archive where a module
  # links the library (cmake/ModuleLinks.cmake).
  zt_self_contained_links(A_DEPENDS ${A_DEPENDS})
  set(optimised)
  if(A_TEST_OPTIONS AND ZT_TEST_COMPILE_OPTIONS)
    foreach(file IN LISTS A_OPTIMISED)
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      if(NOT path IN_LIST srcs)
        message(FATAL_ERROR "zt_library(${target}): OPTIMISED ${file} is none of its files")
      endif()
      list(REMOVE_ITEM srcs ${path})
      list(APPEND optimised ${path})
    endforeach()
  endif()
  if(srcs)
    add_library(${target} STATIC EXCLUDE_FROM_ALL ${srcs})
    target_link_libraries(${target} PRIVATE ${A_DEPENDS})
    if(A_TEST_OPTIONS)
      target_compile_options(${target} PRIVATE ${ZT_TEST_COMPILE_OPTIONS})
    endif()
    if(optimised)
      add_library(${target}_optimised OBJECT EXCLUDE_FROM_ALL ${optimised})
      target_link_libraries(${target}_optimised PRIVATE ${A_DEPENDS})
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_optimised>)
    endif()
  else()
    # A folder without sources yet is still a target, so that the layering
    # is declared in one place from the start.
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${A_DEPENDS})
  endif()
  if(ZT_SANITIZE)
    zt_plain(plain_depends ${A_DEPENDS})
    if(srcs)
      add_library(${target}_plain STATIC EXCLUDE_FROM_ALL ${srcs} ${optimised})
      target_link_libraries(${target}_plain PRIVATE ${plain_depends})
      zt_without_sanitizers(${target}_plain)
    else()
      add_library(${target}_plain INTERFACE)
      target_link_libraries(${target}_plain INTERFACE ${plain_depends})
    endif()
  endif()
endfunction()

# zt_plain(<out-var> <target or library>...)
#
# The unsanitized counterparts of the items: in the sanitizer build each of
# our libraries (made by zt_library) becomes its <target>_plain copy, outside
# libraries stay as they are. Without sanitizers every item is itself.
# Libraries must be made before their users (the top-level CMakeLists adds
# the folders bottom-up); naming one of ours that does not exist yet fails.
function(zt_plain out)
  get_property(ours GLOBAL PROPERTY ZT_LIBRARIES)
  set(mapped)
  foreach(item IN LISTS ARGN)
    if(ZT_SANITIZE AND item IN_LIST ours)
      list(APPEND mapped ${item}_plain)
    elseif(ZT_SANITIZE AND item MATCHES "^(zt|pm)_" AND NOT TARGET ${item})
      message(FATAL_ERROR "${item} is used before its folder is added")
    else()
      list(APPEND mapped ${item})
    endif()
  endforeach()
  set(${out} ${mapped} PARENT_SCOPE)
endfunction()

# zt_without_sanitizers(<target>)
#
# Removes the sanitizer flags the sanitizer build gives every target, for
# code that must load into a process without the sanitizer runtime (an
# outside host's plug-in scanner): such a target links only _plain copies
# (zt_plain). The copies are only loaded and asked for their classes, so they
# are compiled without optimisation or debug information (measured on four
# library units: about 10 % less compile time than -O1 -g1).
function(zt_without_sanitizers target)
  foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(opts ${target} ${prop})
    if(opts)
      # The flags only: a module's own paths (its version script, beside it
      # in an "unsanitized" folder) may contain the word. With clang also
      # the choice of its shared runtime.
      list(FILTER opts EXCLUDE REGEX "^-f(no-)?sanitize|^-shared-libsan$")
      set_target_properties(${target} PROPERTIES ${prop} "${opts}")
    endif()
  endforeach()
  target_compile_options(${target} PRIVATE -O0 -g0)
endfunction()

# zt_module_twins(<out-var>)
#
# The suffixes of the twins a module function makes beside the module
# itself: "_unsanitized" in the sanitizer build, none otherwise. Callers
# iterate `IN ITEMS "" ${twins}`: a CMake list cannot hold a lone empty
# element, so a list of just "" would make no module at all.
function(zt_module_twins out)
  if(ZT_SANITIZE)
    set(${out} _unsanitized PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# zt_add_module(<module> <suffix> <folder> SOURCES <file>... LINK <library>...)
#
# Adds the MODULE library <module><suffix> for "" or one of zt_module_twins:
# with suffix "" as the build makes everything, else the unsanitized twin
# (left out of "all", over the _plain libraries, in <folder>/unsanitized).
# Sets ZT_MODULE_DIR to the folder the module belongs in.
function(zt_add_module module suffix dir)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  if(suffix)
    add_library(${module}${suffix} MODULE EXCLUDE_FROM_ALL ${A_SOURCES})
    zt_plain(link ${A_LINK})
    zt_without_sanitizers(${module}${suffix})
    set(dir ${dir}/unsanitized)
  else()
    add_library(${module} MODULE ${A_SOURCES})
    set(link ${A_LINK})
  endif()
  target_link_libraries(${module}${suffix} PRIVATE ${link})
  set(ZT_MODULE_DIR ${dir} PARENT_SCOPE)
endfunction()

# zt_unsanitized_module(<out-var> <module target>)
#
# The target of the module's copy that an outside scanner can load: the
# <module>_unsanitized twin that zt_vst2_module and zt_vst3_bundle make in
# the sanitizer build, else the module itself.
function(zt_unsanitized_module out module)
  if(ZT_SANITIZE)
    set(${out} ${module}_unsanitized PARENT_SCOPE)
  else()
    set(${out} ${module} PARENT_SCOPE)
  endif()
endfunction()

# zt_unity(<target> <setting>)
#
# Compiles the target in unity batches as <setting> says (ZT_TEST_UNITY,
# ZT_LIBRARY_UNITY): a number of files per batch, ALL for one unit of all
# its files, 0 or OFF for a unit per file (ON, the switch ZT_TEST_UNITY
# once was: batches of 16).
function(zt_unity target setting)
  if(setting STREQUAL "ALL")
    set(size 0)
  elseif(setting MATCHES "^[0-9]+$" AND setting GREATER 0)
    set(size ${setting})
  elseif(setting)
    set(size 16)
  else()
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
endfunction()

# zt_test_code(<target>)
#
# Test code (test programs and their helper libraries) is compiled with
# ZT_TEST_COMPILE_OPTIONS (the test preset: -O0, which cut the compile time
# of test units by about 40 %) and ZT_TEST_CODE_OPTIONS (the test preset:
# -g0, a batch of the file layer's tests 14.2 s of CPU against 17.0 s with
# line tables); the sanitizers stay on, and the product's code keeps its
# line tables, so a sanitizer's report names the product's lines and the
# test's functions.
#
# A helper library of several files is one unit too, as the test programs
# are (ZT_TEST_UNITY): compiled a file at a time, the 18 files of the test
# helpers took about 60 s of CPU in a clean build, most of it the same
# headers read again.
#
# With ZT_TEST_PCH (the test preset) the test code is compiled over one
# precompiled header of the outside headers nearly every test unit reads
# (GoogleTest, Boost.Filesystem, nlohmann-json, the standard library's
# containers, streams and threads; tests/support/TestHeaders.h), made once
# in zt_test_headers: those headers took some 10 s of each test unit's
# compile under the sanitizers, their templates' instrumented code some 8 s
# more (the file layer's tests 90 s of CPU against 72 s with it, the
# header itself 11 s, once). The programs take it, which are the large
# units; the helper libraries, small units compiled position-independent
# (a header is made for one of the two), and a program whose sources carry
# options of their own (the lane test's AVX2) are compiled without it.
function(zt_test_code target)
  target_compile_options(${target} PRIVATE ${ZT_TEST_COMPILE_OPTIONS} ${ZT_TEST_CODE_OPTIONS})
  get_target_property(type ${target} TYPE)
  if(ZT_TEST_PCH AND type STREQUAL "EXECUTABLE")
    get_target_property(pch_sources ${target} SOURCES)
    set(own_options FALSE)
    foreach(source IN LISTS pch_sources)
      get_source_file_property(options ${source} COMPILE_OPTIONS)
      if(options)
        set(own_options TRUE)
      endif()
    endforeach()
    if(NOT own_options)
      target_precompile_headers(${target} REUSE_FROM zt_test_headers)
    endif()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  if(type STREQUAL "STATIC_LIBRARY" AND count GREATER 1)
    zt_unity(${target} ${ZT_TEST_UNITY})
  endif()
endfunction()

# zt_test_suite(<folder> [EXCLUDE <subfolder>...] DEPENDS <targets>...
#               [TEST_PROPERTIES <property> <value>...])
#
# One GoogleTest program per source folder, from every .cpp in
# tests/<folder> (sub-folders that are libraries or programs of their own
# are EXCLUDEd); each GoogleTest suite is one CTest test (zt_discover_suites),
# with the TEST_PROPERTIES given (a fixture, for example).
#
# With ZT_TEST_UNITY the program is compiled in unity batches (zt_unity;
# the test preset: ALL, each program one unit). Against a unit per file a
# batch of 16 took 50-60 % less compile time: the time goes into the
# headers and the instrumented code of their inline functions and
# templates, which a unit compiles once for all its files. One unit of the
# whole program halves that again and is itself the one-unit check (see
# zt_one_unit_checks): the file layer's 64 test files took 64 s of CPU as
# one unit against 113 s in four batches of 16 and 20 s for their
# one-unit check, the controls' 81 files 75 s against 117 s and 10 s
# (clang 14, side by side on the loaded machine). So file-local helpers
# need names of their own: a clash is a compile error in the unit, and the
# check test "BuildRules.TargetsCompileAsOneUnit" makes sure every
# program's files were compiled as one unit, whatever the batches. In
# batches a file may leave them (SKIP_UNITY_BUILD_INCLUSION) when it is far
# costlier than the rest.
# lld links the test programs where it is installed (tools/setup-debian.sh
# --test); without it they link with the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZT_HAVE_LLD)
if(ZT_HAVE_LLD)
  set(ZT_TEST_LINKER_OPTION -fuse-ld=lld)
  # In the sanitizer build every program: the instrumented programs of
  # tools/ are links of 50-100 MB too (pulsemire-editor-shot took 13 s with
  # GNU ld). The release build's programs keep the default linker.
  if(ZT_SANITIZE)
    string(APPEND CMAKE_EXE_LINKER_FLAGS " ${ZT_TEST_LINKER_OPTION}")
  endif()
endif()
# The sanitizer build's programs of tools/ are linked at a fixed address, as
# the test programs are (see -no-pie below): the tests start them about
# 150 times a run (each factory patch through pulsemire-render, the editor
# pictures, the presets tool's command lines), and a position-independent
# one applies 0.4 to 0.9 million relative relocations at each start.
# pulsemire-render's start went from about 6,600 page faults to 5,100 (a
# test run takes about 13 million, which are most of its system CPU
# time). The release build's programs stay position-independent.
if(ZT_SANITIZE)
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
endif()
function(zt_test_suite folder)
  cmake_parse_arguments(A "" "" "EXCLUDE;DEPENDS;TEST_PROPERTIES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(sub IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${sub}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "tests_${folder}")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} zt_testsupport GTest::gtest GTest::gmock
                        zt_gtestmain)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  zt_unity(${name} ${ZT_TEST_UNITY})
  if(ZT_TEST_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch every test file is an included file, and GCC takes a test
    # class derived from a fixture in an anonymous namespace for a header
    # mistake; in a file of its own it is the intended form.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  zt_test_code(${name})
  # CTest starts the program about ten times (some 100 starts of the
  # programs in the sanitizer build), and a position-independent
  # executable pays for its millions of relative relocations (the
  # sanitizers' data of every check site) at each start: linked at a fixed
  # address the start of tests_ZT_View went from 0.14 to 0.09 s.
  target_link_options(${name} PRIVATE -no-pie)
  # The test programs are the build's largest links (over 100 MB each under
  # the sanitizers): lld links tests_ZT_View in 4.1 s of CPU where GNU ld
  # takes 11.2 s. In the sanitizer build the modules too
  # (zt_self_contained_module).
  if(ZT_TEST_LINKER_OPTION)
    target_link_options(${name} PRIVATE ${ZT_TEST_LINKER_OPTION})
  endif()
  zt_discover_suites(${name} ENVIRONMENT "ZT_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${A_TEST_PROPERTIES})
endfunction()

# zt_add_test(NAME <name> COMMAND <command> [<argument>...])
#
# add_test with a home of the test's own: the command runs through
# tests/support/test-home.sh, which empties <build>/test-homes/<name> and
# points HOME and the XDG data, config and cache folders there, so that
# nothing a test starts (the products' preference files and preset
# database, Ardour's and Qtractor's scanners, GTK) reads or writes the home
# of whoever runs CTest. Every test is registered so (the suites of the
# test programs in zt-add-suites.cmake); tools/run-tests.sh runs CTest
# with HOME at an empty folder of its own and fails when anything appears
# there. A <command> that is a target is its file.
set(ZT_TEST_HOME_SCRIPT ${PROJECT_SOURCE_DIR}/tests/support/test-home.sh)
set(ZT_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes)
function(zt_add_test)
  cmake_parse_arguments(A "" "NAME" "COMMAND" ${ARGN})
  list(POP_FRONT A_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  string(REPLACE "/" "_" folder "${A_NAME}")
  add_test(NAME ${A_NAME} COMMAND sh ${ZT_TEST_HOME_SCRIPT} ${ZT_TEST_HOMES}/${folder} ${program}
                                  ${A_COMMAND})
endfunction()

# zt_discover_suites(<test program> <property> <value>...)
#
# Registers the program's GoogleTest suites as CTest tests, with the
# properties given: each suite of tests/suite-costs.txt (the longest) as a
# test of its own, named after the suite, the others in groups of about
# ZT_TEST_GROUP_CASES cases, one program start each, "<program>.Group<N>".
# Before CTest runs, the program's cases are listed again whenever the
# program is newer than the list (cmake/zt-add-suites.cmake, where the
# reasons are). Each case may take the time-out the test preset gives a
# test (300 s), so a test may take that times its number of cases.
set(ZT_TEST_CASE_TIMEOUT 300)
set(ZT_TEST_GROUP_CASES 60)
# The measured seconds of the longest tests, their COST on a fresh build.
set(ZT_SUITE_COST_FILE ${PROJECT_SOURCE_DIR}/tests/suite-costs.txt)
function(zt_discover_suites target)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(list_file ${base}_suites.cmake)
  set(script ${PROJECT_SOURCE_DIR}/cmake/zt-add-suites.cmake)
  set(properties)
  foreach(item IN LISTS ARGN)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${list_file}\" OR\n"
    "     NOT \"${list_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${list_file}\" IS_NEWER_THAN \"${script}\" OR\n"
    "     NOT \"${list_file}\" IS_NEWER_THAN \"${ZT_SUITE_COST_FILE}\" OR\n"
    "     NOT \"${list_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    set(ZT_SUITES_PROGRAM \"$<TARGET_FILE:${target}>\")\n"
    "    set(ZT_SUITES_WORKING_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")\n"
    "    set(ZT_SUITES_FILE \"${list_file}\")\n"
    "    set(ZT_SUITES_DISCOVERY_TIMEOUT 60)\n"
    "    set(ZT_SUITES_CASE_TIMEOUT ${ZT_TEST_CASE_TIMEOUT})\n"
    "    set(ZT_SUITES_GROUP_CASES ${ZT_TEST_GROUP_CASES})\n"
    "    set(ZT_SUITES_COST_FILE \"${ZT_SUITE_COST_FILE}\")\n"
    "    set(ZT_SUITES_HOME_SCRIPT \"${ZT_TEST_HOME_SCRIPT}\")\n"
    "    set(ZT_SUITES_HOMES \"${ZT_TEST_HOMES}\")\n"
    "    set(ZT_SUITES_PROPERTIES${properties})\n"
    "    include(\"${script}\")\n"
    "  endif()\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# zt_xvfb_suite(<folder> DEPENDS <targets>...)
#
# zt_test_suite for the window tests of a folder: the program gets an X
# server of its own (Xvfb, started and ended by CTest fixture tests around
# the program's tests; tests/support/xvfb-fixture.sh), and its tests run one
# at a time, since they share the server's pointer, keyboard focus and
# selections. Programs of different folders run beside each other.
function(zt_xvfb_suite folder)
  string(REPLACE "/" "_" name "tests_${folder}")
  set(file ${CMAKE_BINARY_DIR}/tests/${name}.xvfb)
  zt_test_suite(${folder} ${ARGN} TEST_PROPERTIES
                FIXTURES_REQUIRED ${name}_xvfb RESOURCE_LOCK ${name}_xvfb
                ENVIRONMENT_MODIFICATION "ZT_XVFB_DISPLAY_FILE=set:${file}")
  if(NOT TARGET ${name})
    return()
  endif()
  set(script ${PROJECT_SOURCE_DIR}/tests/support/xvfb-fixture.sh)
  zt_add_test(NAME ${name}.XvfbStart COMMAND sh ${script} start ${file})
  zt_add_test(NAME ${name}.XvfbStop COMMAND sh ${script} stop ${file})
  set_tests_properties(${name}.XvfbStart PROPERTIES FIXTURES_SETUP ${name}_xvfb)
  set_tests_properties(${name}.XvfbStop PROPERTIES FIXTURES_CLEANUP ${name}_xvfb)
endfunction()

# zt_all_targets(<out>): every target of the project's folders, in folder
# order.
function(zt_all_targets out)
  set(folders ${PROJECT_SOURCE_DIR})
  set(targets)
  while(folders)
    list(POP_FRONT folders folder)
    get_directory_property(subfolders DIRECTORY ${folder} SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_directory_property(here DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
    list(APPEND targets ${here})
  endwhile()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# zt_write_target_map(<file>)
#
# Writes, for the include check (tools/check-includes.py), every target of
# the project as JSON: its kind, its folder, its sources and the targets of
# ours it links directly. Called once at the end of the top-level
# CMakeLists.txt, when every target exists. The unsanitized twins are left
# out (they are copies of targets that are in).
function(zt_write_target_map file)
  zt_all_targets(targets)
  get_property(libraries GLOBAL PROPERTY ZT_LIBRARIES)
  set(entries)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    # A library's optimised files are its own (zt_library OPTIMISED).
    if(target MATCHES "_(plain|unsanitized|optimised)$" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(sources)
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(sources ${target} SOURCES)
      get_target_property(links ${target} LINK_LIBRARIES)
      if(TARGET ${target}_optimised)
        get_target_property(optimised ${target}_optimised SOURCES)
        list(APPEND sources ${optimised})
      endif()
    endif()
    set(files)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
        list(APPEND files "\"${path}\"")
      endif()
    endforeach()
    set(ours)
    foreach(link IN LISTS links)
      if(TARGET ${link})
        get_target_property(imported ${link} IMPORTED)
        if(NOT imported)
          list(APPEND ours "\"${link}\"")
        endif()
      endif()
    endforeach()
    if(target IN_LIST libraries)
      set(kind library)
    elseif(type STREQUAL "MODULE_LIBRARY")
      set(kind module)
    else()
      set(kind other)
    endif()
    list(JOIN files ", " files)
    list(JOIN ours ", " ours)
    list(APPEND entries "  \"${target}\": {\"kind\": \"${kind}\", \"folder\": \"${dir}\",\n    \"sources\": [${files}],\n    \"links\": [${ours}]}")
  endforeach()
  list(JOIN entries ",\n" body)
  file(CONFIGURE OUTPUT ${file} CONTENT "{\n${body}\n}\n")
endfunction()

# zt_library_batches()
#
# With ZT_LIBRARY_UNITY (the test preset: ALL) every library of ours is
# compiled in unity batches (zt_unity), like the test programs, and in the
# sanitizer build its unsanitized twin (<library>_plain) as one unit of all
# its files (see below): a batch parses the shared headers once and emits
# the inline and template code its files share once (batches of 16 cut the
# libraries' compile time by about a quarter against batches of 8; one unit
# per library cut it again, side by side with clang 14 against batches of
# 16: the file layer 79 s of CPU against 128 s, the editor 60 s against
# 90 s, the controls 56 s against 81 s, the frame 110 s against 137 s; and
# a library compiled as one unit needs no separate one-unit check). The
# libraries the plug-in modules carry (the engine, the file
# layer, the editor) are batched too: they are most of the build, twice
# over. A module then takes from such an archive whole batches rather than
# single files, so the test build's modules hold some code they never call;
# what they need from the system stays the same, since each batch brings
# only code of libraries the module links anyway (tools/bundle-module.py
# fails the link of a module that would need anything else). The release
# build, which makes the shipped modules, compiles one unit per file.
# Called once at the end of the top-level CMakeLists.txt.
#
# File-local names (anonymous namespace, static) in a batched library must
# be unique within it: "BuildRules.TargetsCompileAsOneUnit"
# (tools/check-one-unit.py) compiles each batched target's files as one
# unit and names every clash, whatever the batches.
function(zt_library_batches)
  if(NOT ZT_LIBRARY_UNITY)
    return()
  endif()
  get_property(ours GLOBAL PROPERTY ZT_LIBRARIES)
  set(batched)
  foreach(library IN LISTS ours)
    foreach(target IN ITEMS ${library} ${library}_optimised ${library}_plain)
      if(NOT TARGET ${target})
        continue()
      endif()
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        # An unsanitized twin is one unit (batch size 0: all its files):
        # at -O0 -g0 reading the headers is most of its time (the editor's
        # twin: 88 s of CPU in 7 batches, 33 s as one unit, 0.8 GB), and
        # only the modules for outside hosts link it.
        set(setting ${ZT_LIBRARY_UNITY})
        if(target MATCHES "_plain$")
          set(setting ALL)
        endif()
        zt_unity(${target} ${setting})
        list(APPEND batched ${target})
      endif()
    endforeach()
  endforeach()
  message(STATUS "Libraries in unity batches: ${batched}")
endfunction()

# zt_one_unit_checks()
#
# The check that every target compiled in unity batches also compiles as one
# unit (tools/check-one-unit.py: file-local names must be unique within a
# target, whatever the batches) runs in the build, one step per target, not
# as a test: the compiler's front end over every file of every batched
# target takes minutes of CPU, which the build schedules with its own jobs
# (at most two of these at once, in the pool "one_unit", each holding one
# large unit in memory) and redoes only for a target whose sources or
# headers changed (the step's depfile names every header read). A clash
# fails the build with the names that clash. The test
# "BuildRules.TargetsCompileAsOneUnit" then only checks that the build ran
# the step for every batched target, which takes a moment whatever the
# machine's load. Called once at the end of the top-level CMakeLists.txt.
function(zt_one_unit_checks)
  if(NOT (ZT_TEST_UNITY OR ZT_LIBRARY_UNITY) OR NOT ZT_BUILD_TESTS)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS one_unit=2)
  zt_all_targets(targets)
  set(script ${PROJECT_SOURCE_DIR}/tools/check-one-unit.py)
  zt_twins_built(twins_built)
  foreach(target IN LISTS targets)
    get_target_property(unity ${target} UNITY_BUILD)
    # A library's unsanitized twin has the same files as the library.
    if(NOT unity OR target MATCHES "_plain$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(files)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.(c|cc|cpp|cxx)$" AND NOT source MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
        list(APPEND files ${path})
      endif()
    endforeach()
    set(stamp ${CMAKE_BINARY_DIR}/one-unit/${target}.stamp)
    if(target IN_LIST twins_built)
      # The twin is one unit of the same files (zt_library_batches), which
      # the build compiles anyway: that compile is the check, and the step
      # only confirms it (a clash fails the twin's compile). Measured on a
      # loaded machine: the front-end-only checks of the twelve libraries
      # with such a twin took about 330 s.
      add_custom_command(
        OUTPUT ${stamp}
        COMMAND Python3::Interpreter ${script} ${CMAKE_BINARY_DIR} --target ${target}
                --stamp ${stamp} --twin
        DEPENDS ${target}_plain ${script}
        COMMENT "Checking that ${target} compiles as one unit (its unsanitized twin)"
        VERBATIM)
    else()
      add_custom_command(
        OUTPUT ${stamp}
        COMMAND Python3::Interpreter ${script} ${CMAKE_BINARY_DIR} --target ${target} --stamp ${stamp}
        DEPENDS ${files} ${script}
        DEPFILE ${stamp}.d
        JOB_POOL one_unit
        COMMENT "Checking that ${target} compiles as one unit"
        VERBATIM)
    endif()
    add_custom_target(${target}_one_unit ALL DEPENDS ${stamp})
    # Generated headers and the batches' own flags are in place once the
    # target itself was built.
    add_dependencies(${target}_one_unit ${target})
  endforeach()
endfunction()

# zt_twins_built(<out-var>)
#
# The libraries whose unsanitized twin (<library>_plain) the build makes
# anyway: those the modules' unsanitized twins link, directly or through
# other twins (the sanitizer build's modules for outside hosts).
function(zt_twins_built out)
  zt_all_targets(targets)
  set(queue)
  foreach(target IN LISTS targets)
    if(target MATCHES "_unsanitized$")
      get_target_property(links ${target} LINK_LIBRARIES)
      list(APPEND queue ${links})
    endif()
  endforeach()
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    if(NOT item MATCHES "_plain$" OR item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(type ${item} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  list(TRANSFORM seen REPLACE "_plain$" "")
  set(${out} ${seen} PARENT_SCOPE)
endfunction()
