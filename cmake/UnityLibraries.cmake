# The program's libraries are compiled eight files to a unit. A file of them
# spends most of its compile time parsing the same Qt, fmt and standard
# headers again (a 150-line file parses 150,000 lines); a unit parses them
# once for eight, which took the libraries' compile time in the g++ tree to
# about a third. A unit shares one namespace, so a file-local helper needs a
# name of its own in its folder (or one shared definition), as in the test
# programs and the server. -DCORVALLUMEN_UNITY=OFF compiles file by file. Included at the end of the top-level
# CMakeLists.txt, so a new folder or library needs no line of its own; a
# target that sets UNITY_BUILD itself keeps its own setting.
option(CORVALLUMEN_UNITY "Compile the libraries eight files to a unit" ON)

include(${CMAKE_CURRENT_LIST_DIR}/CollectTargets.cmake)

function(cv_unity_libraries)
  if(NOT CORVALLUMEN_UNITY)
    return()
  endif()
  cv_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(unity ${target} UNITY_BUILD)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT unity)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      # g++ warns of every class in a unit that uses another file's
      # anonymous namespace; in a unit that is expected.
      target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
      # Files that include OpenSSL, themselves or through one of our headers,
      # stay alone: its DSA type clashes with our trace call.
      get_target_property(sources ${target} SOURCES)
      get_target_property(dir ${target} SOURCE_DIR)
      foreach(source ${sources})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
        if(path MATCHES "\\.cpp$" AND EXISTS ${path})
          file(STRINGS ${path} openssl REGEX "#include <openssl/")
          if(NOT openssl)
            file(STRINGS ${path} ours REGEX "^#include \"[^\"]+\\.h\"")
            foreach(line ${ours})
              string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
              if(EXISTS ${PROJECT_SOURCE_DIR}/${header})
                file(STRINGS ${PROJECT_SOURCE_DIR}/${header} openssl REGEX "#include <openssl/")
                if(openssl)
                  break()
                endif()
              endif()
            endforeach()
          endif()
          if(openssl)
            set_source_files_properties(${path} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
          endif()
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

cv_unity_libraries()
