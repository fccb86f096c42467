# Run by CTest (through the include file zt_test_suite writes) when a test
# program is newer than its list of CTest tests: asks the program for its
# GoogleTest cases (--gtest_list_tests) and writes its CTest tests.
#
# A suite of the cost file (tests/suite-costs.txt: the measured seconds of
# the longest tests) is a test of its own, named after the suite; the
# program's other suites run in groups, "<program>.Group<N>", each one start
# of the program with --gtest_filter=<Suite>.*:<Suite>.*:..., in the order
# the program lists them, a group closing at ZT_SUITES_GROUP_CASES cases.
# Every test carries the names of its suites as LABELS, so that
# `ctest -L '^Suite$'` runs the test that holds a suite.
#
# Why groups: a sanitized program's start and exit (registering the
# sanitizers' globals, the shadow memory's page faults, LeakSanitizer's scan
# at exit) cost 0.3 to 0.7 s of CPU. One start per case paid that about
# 2,000 times a run, one per suite about 550 times (the whole of
# tests_ZentrixFrame, 107 suites: 63 s of CPU suite by suite, 30 s in one
# start), the groups and the longest suites about 100 times. A failing
# case is named in the test's output ("[  FAILED  ] Suite.Case"), which
# CTest shows for a failed test; a crash names its case in the output too,
# and ends the rest of its group.
#
# Input variables: ZT_SUITES_PROGRAM, ZT_SUITES_WORKING_DIR, ZT_SUITES_FILE
# (the list to write), ZT_SUITES_DISCOVERY_TIMEOUT, ZT_SUITES_CASE_TIMEOUT
# (the seconds each case may take; a test's time-out is that times its
# cases), ZT_SUITES_GROUP_CASES, ZT_SUITES_COST_FILE, ZT_SUITES_HOME_SCRIPT
# and ZT_SUITES_HOMES (each test runs through the script with a home of its
# own below that folder, as zt_add_test's do) and ZT_SUITES_PROPERTIES
# (further CTest properties of every test).

function(zt_suites_quote out value)
  set(guard "==")
  while(value MATCHES "]${guard}]")
    string(APPEND guard "=")
  endwhile()
  set(${out} "[${guard}[${value}]${guard}]" PARENT_SCOPE)
endfunction()

function(zt_add_suites)
  execute_process(
    COMMAND "${ZT_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${ZT_SUITES_WORKING_DIR}"
    TIMEOUT ${ZT_SUITES_DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE output
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ZT_SUITES_PROGRAM} failed (${result}):\n${output}")
  endif()
  # Brackets and semicolons of parameter values are no list separators here.
  string(REPLACE ";" "," output "${output}")
  string(REPLACE "[" "(" output "${output}")
  string(REPLACE "]" ")" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([^ ]+)")
      # A case of the current suite: count it, and its enabled ones.
      if(NOT suite STREQUAL "")
        math(EXPR cases_${suite} "${cases_${suite}} + 1")
        if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
          math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
        endif()
      endif()
    elseif(line MATCHES "^([^ #]+)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
      set(enabled_${suite} 0)
    endif()
  endforeach()

  zt_suites_quote(program "${ZT_SUITES_PROGRAM}")
  zt_suites_quote(workdir "${ZT_SUITES_WORKING_DIR}")
  zt_suites_quote(home_script "${ZT_SUITES_HOME_SCRIPT}")
  get_filename_component(program_name "${ZT_SUITES_PROGRAM}" NAME)
  set(properties)
  foreach(item IN LISTS ZT_SUITES_PROPERTIES)
    zt_suites_quote(quoted "${item}")
    string(APPEND properties " ${quoted}")
  endforeach()
  # A test's COST is its measured seconds where the cost file has them: CTest
  # starts the costlier tests first, and a fresh build (a CI run) has no
  # times of an earlier run, so without them the suites ran in the order of
  # their programs and the factory bank's 48 renders started among the last.
  # A group costs its estimate: about a third of a second a case beside a
  # full run (the light suites' cases take about 0.1 s alone).
  file(STRINGS "${ZT_SUITES_COST_FILE}" cost_lines REGEX "^[^# ]+ [0-9]+$")
  foreach(line IN LISTS cost_lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 cost_name)
    list(GET fields 1 seconds_${cost_name})
  endforeach()

  set(script "")
  # zt_suites_test(<name> <cost> <suites>...): one test over the suites,
  # appended to script.
  function(zt_suites_test test_name test_cost)
    set(filter)
    set(cases 0)
    set(enabled 0)
    foreach(member IN ITEMS ${ARGN})
      list(APPEND filter "${member}.*")
      math(EXPR cases "${cases} + ${cases_${member}}")
      if(NOT member MATCHES "^DISABLED_")
        math(EXPR enabled "${enabled} + ${enabled_${member}}")
      endif()
    endforeach()
    list(JOIN filter ":" filter)
    list(JOIN ARGN ";" labels)
    zt_suites_quote(name "${test_name}")
    zt_suites_quote(filter "--gtest_filter=${filter}")
    zt_suites_quote(labels "${labels}")
    string(REPLACE "/" "_" home "${test_name}")
    zt_suites_quote(home "${ZT_SUITES_HOMES}/${home}")
    math(EXPR timeout "${ZT_SUITES_CASE_TIMEOUT} * ${cases}")
    string(APPEND script
      "add_test(${name} sh ${home_script} ${home} ${program} ${filter})\n"
      "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${workdir}"
      " SKIP_RETURN_CODE 77 TIMEOUT ${timeout} COST ${test_cost} LABELS ${labels}${properties})\n")
    # GoogleTest leaves a disabled suite or case out of a run; a test with
    # nothing enabled is shown as disabled, as its cases were.
    if(enabled EQUAL 0)
      string(APPEND script "set_tests_properties(${name} PROPERTIES DISABLED TRUE)\n")
    endif()
    set(script "${script}" PARENT_SCOPE)
  endfunction()

  set(group)
  set(group_cases 0)
  set(groups 0)
  # zt_suites_close_group(): the group so far becomes a test.
  macro(zt_suites_close_group)
    if(group)
      math(EXPR groups "${groups} + 1")
      math(EXPR group_cost "(${group_cases} + 2) / 3")
      zt_suites_test("${program_name}.Group${groups}" ${group_cost} ${group})
      set(group)
      set(group_cases 0)
    endif()
  endmacro()
  foreach(suite IN LISTS suites)
    if(DEFINED seconds_${suite})
      zt_suites_test("${suite}" ${seconds_${suite}} "${suite}")
    else()
      list(APPEND group "${suite}")
      math(EXPR group_cases "${group_cases} + ${cases_${suite}}")
      if(group_cases GREATER_EQUAL ZT_SUITES_GROUP_CASES)
        zt_suites_close_group()
      endif()
    endif()
  endforeach()
  zt_suites_close_group()
  file(WRITE "${ZT_SUITES_FILE}" "${script}")
endfunction()

zt_add_suites()
