# Run after a test program's link (cmake -P): writes OUT, the CTest lines
# for PROGRAM's suites (see GTestSuites.cmake), each with ENVIRONMENT:
# - a test per test for the suites in BY_TEST (comma-separated);
# - a test per suite for the suites whose names match ALONE;
# - the other suites in batches of up to BATCH, in listing order, each batch
#   one test named after its suites joined by "+".
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} --gtest_list_tests RESULT_VARIABLE status OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${errors}")
endif()
string(REPLACE "," ";" by_test "${BY_TEST}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
function(add_one name filter)
  string(APPEND content "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n")
  if(ENVIRONMENT)
    string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
  endif()
  set(content "${content}" PARENT_SCOPE)
endfunction()

set(batch "")
function(flush_batch)
  list(LENGTH batch count)
  if(count EQUAL 0)
    return()
  endif()
  list(JOIN batch "+" name)
  list(TRANSFORM batch APPEND ".*")
  list(JOIN batch ":" filter)
  add_one("${name}" "${filter}")
  # A batch holds several suites' time; the default bound is one suite's.
  if(count GREATER 1)
    string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${BATCH_TIMEOUT})\n")
  endif()
  set(content "${content}" PARENT_SCOPE)
  set(batch "" PARENT_SCOPE)
endfunction()

set(suite "")
foreach(line IN LISTS lines)
  # A suite's line starts at the margin and ends its name with a dot (a
  # typed suite adds a comment); its tests' lines are indented.
  if(line MATCHES "^([^ #]+)\\.( |$)")
    set(suite ${CMAKE_MATCH_1})
    if(suite IN_LIST by_test)
      continue()
    elseif(suite MATCHES "${ALONE}")
      add_one("${suite}" "${suite}.*")
    else()
      list(APPEND batch ${suite})
      list(LENGTH batch count)
      if(count GREATER_EQUAL BATCH)
        flush_batch()
      endif()
    endif()
  elseif(suite IN_LIST by_test AND line MATCHES "^  ([^ #]+)")
    add_one("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
flush_batch()
file(WRITE ${OUT} "${content}")
