# Run after a test program's link (cmake -P): writes OUT, the CTest lines
# of one test per suite of PROGRAM (see GTestSuites.cmake), or one per test
# for the suites in BY_TEST (comma-separated), each with ENVIRONMENT.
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
set(suite "")
foreach(line IN LISTS lines)
  # A suite's line starts at the margin and ends its name with a dot (a
  # typed suite adds a comment); its tests' lines are indented.
  if(line MATCHES "^([^ #]+)\\.( |$)")
    set(suite ${CMAKE_MATCH_1})
    if(NOT suite IN_LIST by_test)
      add_one("${suite}" "${suite}.*")
    endif()
  elseif(suite IN_LIST by_test AND line MATCHES "^  ([^ #]+)")
    add_one("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
file(WRITE ${OUT} "${content}")
