# Precompiled headers for a clang build tree (the fuzz tree). Parsing the same
# standard library, fmt and Qt headers again took about a third of each
# file's compile time under clang; here they are compiled once and every
# target of the tree reuses them. (g++ gains nothing from them: loading its
# much larger header image costs what the parsing saved.) Included at the end
# of the top-level CMakeLists.txt, after every folder has defined its targets,
# so a new folder or target needs no line of its own.
option(CORVALLUMEN_PCH "Precompile the common headers in a clang tree" ON)

include(${CMAKE_CURRENT_LIST_DIR}/CollectTargets.cmake)

function(cv_precompile_headers)
  if(NOT CORVALLUMEN_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cv_collect_targets(${PROJECT_SOURCE_DIR} targets)
  # A small object library owns the compiled headers; it links what they
  # need, so its flags match the targets that reuse them.
  set(source ${CMAKE_BINARY_DIR}/cv_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Owner of the precompiled common headers.\n")
  endif()
  add_library(cv_pch OBJECT ${source})
  target_link_libraries(cv_pch PRIVATE Qt6::Core fmt::fmt)
  target_precompile_headers(cv_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/CommonHeaders.h)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_precompile_headers(${target} REUSE_FROM cv_pch)
    endif()
  endforeach()
endfunction()

cv_precompile_headers()
