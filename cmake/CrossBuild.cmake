# What a cross build (the Windows build from Linux) needs beyond the toolchain file.

# Header-only libraries are taken from the build machine as they are. Only their own files are
# put on the include path: the whole of /usr/include would hide the target's C library. The
# folder of links stands where cmake/Dependencies.cmake would look for them.
set(QUORVANE_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${QUORVANE_HOST_HEADERS})
foreach(name_header SimpleIni:SimpleIni.h CLI11:CLI)
  string(REPLACE ":" ";" name_header ${name_header})
  list(GET name_header 0 name)
  list(GET name_header 1 header)
  if(EXISTS /usr/include/${header})
    file(CREATE_LINK /usr/include/${header} ${QUORVANE_HOST_HEADERS}/${header} SYMBOLIC)
    set(${name}_INCLUDE_DIR ${QUORVANE_HOST_HEADERS} CACHE PATH "" FORCE)
  endif()
endforeach()

# No GoogleTest is packaged for the target; Debian ships its sources, built here with the
# target's compiler.
function(quorvane_googletest_from_source)
  set(QUORVANE_GOOGLETEST_SOURCE /usr/src/googletest)
  if(NOT EXISTS ${QUORVANE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${QUORVANE_GOOGLETEST_SOURCE} is missing: install Debian's googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUORVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
endfunction()

# Wine's own state for the tests, kept in the build folder and away from the user's. Making it
# takes half a minute, once; test programs started side by side on a missing one would each try.
set(QUORVANE_WINE_ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all)

# Under Wine a process start costs far more than a test case, and listing the cases would start
# every test program at build time: each test program is one CTest test instead, running all its
# cases in one process. Replaces the GoogleTest module's function of that name for this build.
function(quorvane_register_tests_per_program)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "Wine is missing: run scripts/install-deps.sh windows")
  endif()
  add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
  set_tests_properties(wine_prefix PROPERTIES ENVIRONMENT "${QUORVANE_WINE_ENVIRONMENT}"
                                              FIXTURES_SETUP wine_prefix)
  function(gtest_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "WORKING_DIRECTORY" "EXTRA_ARGS;PROPERTIES")
    if(NOT arg_WORKING_DIRECTORY)
      set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    add_test(NAME ${target} COMMAND ${target} ${arg_EXTRA_ARGS}
             WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${QUORVANE_WINE_ENVIRONMENT}"
                                              FIXTURES_REQUIRED wine_prefix)
    if(arg_PROPERTIES)
      set_tests_properties(${target} PROPERTIES ${arg_PROPERTIES})
    endif()
  endfunction()
endfunction()
