# Run by CTest (through the include file zt_test_suite writes) when a test
# program is newer than its list of CTest tests: asks the program for its
# GoogleTest cases (--gtest_list_tests) and writes one CTest test per suite,
# "<Suite>", which runs the program with --gtest_filter=<Suite>.*.
#
# One start per suite rather than per case: a sanitized program's start and
# exit (registering the sanitizers' globals, the shadow memory's page faults,
# LeakSanitizer's scan at exit) cost 0.35 to 0.7 s of CPU, which CTest paid
# about 2,000 times per run; the suites are about 500. A failing case is
# named in the test's output ("[  FAILED  ] Suite.Case"), which CTest shows
# for a failed test.
#
# Input variables: ZT_SUITES_PROGRAM, ZT_SUITES_WORKING_DIR, ZT_SUITES_FILE
# (the list to write), ZT_SUITES_DISCOVERY_TIMEOUT, ZT_SUITES_CASE_TIMEOUT
# (the seconds each case may take; a suite's time-out is that times its
# cases), ZT_SUITES_COST_FILE (tests/suite-costs.txt: the measured seconds of
# the longest tests) and ZT_SUITES_PROPERTIES (further CTest properties of
# every suite).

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
  set(properties)
  foreach(item IN LISTS ZT_SUITES_PROPERTIES)
    zt_suites_quote(quoted "${item}")
    string(APPEND properties " ${quoted}")
  endforeach()
  # A suite's COST is its measured seconds where the cost file has them,
  # else its number of cases: CTest starts the costlier tests first, and a
  # fresh build (a CI run) has no times of an earlier run, so without it
  # the suites ran in the order of their programs and the factory bank's 48
  # renders started among the last; by cases alone the editor pictures
  # (about 10 cases, 290 s under load) and the tools' command lines still
  # started in the last third and ended the run.
  file(STRINGS "${ZT_SUITES_COST_FILE}" cost_lines REGEX "^[^# ]+ [0-9]+$")
  foreach(line IN LISTS cost_lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 cost_name)
    list(GET fields 1 seconds_${cost_name})
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    zt_suites_quote(name "${suite}")
    math(EXPR timeout "${ZT_SUITES_CASE_TIMEOUT} * ${cases_${suite}}")
    set(cost ${cases_${suite}})
    if(DEFINED seconds_${suite})
      set(cost ${seconds_${suite}})
    endif()
    string(APPEND script
      "add_test(${name} ${program} [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${workdir}"
      " SKIP_RETURN_CODE 77 TIMEOUT ${timeout} COST ${cost}${properties})\n")
    # GoogleTest leaves a disabled suite or case out of a run; a suite with
    # nothing enabled is shown as disabled, as its cases were.
    if(suite MATCHES "^DISABLED_" OR enabled_${suite} EQUAL 0)
      string(APPEND script "set_tests_properties(${name} PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  file(WRITE "${ZT_SUITES_FILE}" "${script}")
endfunction()

zt_add_suites()
