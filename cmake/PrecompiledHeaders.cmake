# Precompiled headers for a clang build tree (the main tree and the fuzz tree). Parsing the same
# standard library, fmt and Qt headers again took about a third of each
# file's compile time under clang; here they are compiled once and every
# target of the tree reuses them. (g++ gains nothing from them: loading its
# much larger header image costs what the parsing saved.) Included at the end
# of the top-level CMakeLists.txt, after every folder has defined its targets,
# so a new folder or target needs no line of its own.
option(CORVALLUMEN_PCH "Precompile the common headers in a clang tree" ON)

include(${CMAKE_CURRENT_LIST_DIR}/CollectTargets.cmake)

# An object library NAME that compiles HEADER once for the targets reusing it.
function(cv_pch_owner name header)
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Owner of precompiled common headers.\n")
  endif()
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE ${header})
  # clang writes the headers' modification times into the compiled image
  # unless told not to, and CMake writes the header list anew in every build
  # folder: every fresh checkout then made an image of its own, and ccache
  # missed every file compiled against it.
  target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
endfunction()

function(cv_precompile_headers)
  if(NOT CORVALLUMEN_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cv_collect_targets(${PROJECT_SOURCE_DIR} targets)
  # Small object libraries own the compiled headers; each links what its
  # headers need, so its flags match the targets that reuse them. The test
  # programs, compiled without optimisation, need headers compiled so too,
  # and share gtest's as well.
  cv_pch_owner(cv_pch ${PROJECT_SOURCE_DIR}/cmake/CommonHeaders.h Qt6::Core fmt::fmt)
  # gtest's imported target is seen only in the folder that found it.
  find_package(GTest QUIET)
  if(TARGET GTest::gtest)
    cv_pch_owner(cv_pch_tests ${PROJECT_SOURCE_DIR}/cmake/TestCommonHeaders.h Qt6::Core fmt::fmt GTest::gtest)
    target_compile_options(cv_pch_tests PRIVATE -O0)
  endif()
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    if("-O0" IN_LIST options AND TARGET cv_pch_tests)
      target_precompile_headers(${target} REUSE_FROM cv_pch_tests)
    else()
      target_precompile_headers(${target} REUSE_FROM cv_pch)
    endif()
  endforeach()
endfunction()

cv_precompile_headers()
