# The CTest tests of a GoogleTest program. Starting a test program (its
# libraries relocated, Qt and its fonts set up, under the sanitizers their
# shadow memory too) takes longer than most of its tests, so tests share
# starts: a suite's tests run in one process, and the suites that are not
# window tests in batches of several suites (`PROGRAM
# --gtest_filter=A.*:B.*`, a test named "A+B"); a failing test is named in
# its test's output. The suites are listed after each link, as
# gtest_discover_tests lists tests, so a new suite needs no configure run.
set(CV_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListGTestSuites.cmake)

# Suites whose tests take minutes each (whole walks of the windows, and
# their hostile passes, a test per way the world moves) run a process per
# test instead, side by side.
set(CV_GTEST_SUITES_BY_TEST SurfacesWalkLive WindowsWalkLive TabsAndNotesWalkLive WindowDropsLive
  Hostile/MenuWalkHostileLive Hostile/SurfacesWalkHostileLive Hostile/WindowsWalkHostileLive
  Hostile/TabsAndNotesWalkHostileLive)

# Window tests (whole windows against a real server) run a suite to a test:
# each takes a minute or more, and the sanitizer phase of the test command
# picks them by these names (scripts/sanitize.sh).
set(CV_GTEST_SUITES_ALONE "Live|OnDisplay|TwoWindows|^EditResourceSessions$")
# Other suites per batch, and a batch's bound in seconds.
set(CV_GTEST_SUITES_PER_BATCH 8)
set(CV_GTEST_BATCH_TIMEOUT 900)

function(cv_gtest_suites target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  string(REPLACE ";" "," by_test "${CV_GTEST_SUITES_BY_TEST}")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D OUT=${list_file}
      -D "ENVIRONMENT=${ARG_ENVIRONMENT}" -D "BY_TEST=${by_test}" -D "ALONE=${CV_GTEST_SUITES_ALONE}"
      -D BATCH=${CV_GTEST_SUITES_PER_BATCH} -D BATCH_TIMEOUT=${CV_GTEST_BATCH_TIMEOUT} -P ${CV_GTEST_SUITES_SCRIPT}
    BYPRODUCTS ${list_file} VERBATIM)
  # CTest reads the list once the program is built; before that, no tests.
  file(WRITE ${include_file} "if(EXISTS \"${list_file}\")\n  include(\"${list_file}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
