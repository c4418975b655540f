# Libraries and test programs are built from every .cpp below their folder,
# so that a file added in a module needs no edit here. A glob that finds
# nothing would silently drop a library's code, a model's tests or a
# benchmark; every declaration therefore expects its files and stops the
# configuration when they are missing. A module or test folder that another
# branch is still filling is declared NOT_YET_POPULATED: it may then be
# empty, and the configuration stops once it holds sources, so that the
# flag is removed when the code lands.

# velk_sources(<out> <what> <folder> <declaration> <not_yet_populated>):
# the .cpp files under <folder> (a path below the source tree) into <out>,
# checked against the declaration's expectation.
function(velk_sources out what folder declaration not_yet_populated)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(not_yet_populated AND found)
    message(FATAL_ERROR
      "${what} is declared NOT_YET_POPULATED, but ${folder}/ now holds "
      "sources: remove NOT_YET_POPULATED from ${declaration}.")
  endif()
  if(NOT not_yet_populated AND NOT found)
    message(FATAL_ERROR
      "${what} has no .cpp file under ${folder}/: a file was moved or "
      "renamed away. Restore it, or declare ${declaration} NOT_YET_POPULATED "
      "while the folder is being filled.")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# velk_module(<name> [deps...] [HEADER_ONLY] [NOT_YET_POPULATED]) builds
# library velk_<name> from every .cpp under src/velk/<name>; at least one is
# expected. A HEADER_ONLY module has headers and no .cpp (an interface
# library). Other module names in deps are linked as velk_<dep>; anything
# else is linked as given.
function(velk_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HEADER_ONLY;NOT_YET_POPULATED" "" "")
  set(folder src/velk/${name})
  set(declaration "velk_module(${name}) in CMakeLists.txt")
  set(deps velk_headers)
  foreach(dep IN LISTS arg_UNPARSED_ARGUMENTS)
    if(TARGET velk_${dep})
      list(APPEND deps velk_${dep})
    else()
      list(APPEND deps ${dep})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VELK_MODULES ${name})
  set_property(GLOBAL PROPERTY VELK_MODULE_DEPS_${name} ${arg_UNPARSED_ARGUMENTS})

  if(arg_HEADER_ONLY)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.hpp)
    if(sources)
      message(FATAL_ERROR
        "velk_${name} is declared HEADER_ONLY, but ${folder}/ holds .cpp "
        "files that would not be built: remove HEADER_ONLY from ${declaration}.")
    endif()
    if(NOT headers)
      message(FATAL_ERROR "velk_${name} is declared HEADER_ONLY, but ${folder}/ holds no header.")
    endif()
  else()
    velk_sources(sources "velk_${name}" ${folder} "${declaration}" "${arg_NOT_YET_POPULATED}")
  endif()

  if(sources)
    add_library(velk_${name} STATIC ${sources})
    target_link_libraries(velk_${name} PUBLIC ${deps})
  else()
    add_library(velk_${name} INTERFACE)
    target_link_libraries(velk_${name} INTERFACE ${deps})
  endif()
endfunction()

# velk_tests(<dir> <libs...> [NOT_YET_POPULATED]): one test program for the
# tree tests/<dir>; each file in a folder named solo becomes a program of
# its own (for tests that replace global functions such as operator new).
# The tree must hold at least one test file.
function(velk_tests dir)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NOT_YET_POPULATED" "" "")
  set(libs ${arg_UNPARSED_ARGUMENTS})
  string(REPLACE "/" "_" tname ${dir})
  velk_sources(all "test_${tname}" tests/${dir}
               "velk_tests(${dir}) in tests/CMakeLists.txt" "${arg_NOT_YET_POPULATED}")
  set(sources ${all})
  list(FILTER sources EXCLUDE REGEX "/solo/")
  if(sources)
    velk_test_program(test_${tname} "${libs}" ${sources})
  endif()
  set(solos ${all})
  list(FILTER solos INCLUDE REGEX "/solo/")
  foreach(solo IN LISTS solos)
    get_filename_component(sname ${solo} NAME_WE)
    velk_test_program(test_${tname}_${sname} "${libs}" ${solo})
  endforeach()
endfunction()

# velk_test_program(<target> <libs> <sources...>): a GoogleTest program
# whose tests CTest runs one by one.
function(velk_test_program target libs)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE KORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(KORVEX_SANITIZE)
    # The test files are mostly set-up and checks: at -O1 their instrumented
    # code compiles a sixth faster, with every check kept, and the suite
    # takes about as long. The libraries keep the build type's optimisation.
    target_compile_options(${target} PRIVATE -O1)
  endif()
  velk_discover_tests(${target})
endfunction()

# velk_discover_tests(<target>): after each build, the program's tests are
# listed and each becomes a CTest test named as GoogleTest names it
# (cmake/discover_tests.cmake). CMake's own discovery appends a typed
# test's type to the name and garbles a type named by a generator.
function(velk_discover_tests target)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${ctest_file}"
    COMMAND "${CMAKE_COMMAND}"
            "-DTEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            "-DTEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            "-DCTEST_FILE=${ctest_file}" -DTIMEOUT=60
            -P "${CMAKE_SOURCE_DIR}/cmake/discover_tests.cmake"
    VERBATIM)
  file(WRITE "${include_file}"
       "if(EXISTS \"${ctest_file}\")\n"
       "  include(\"${ctest_file}\")\n"
       "else()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  # A changed script lists the tests again: the program relinks.
  set_property(TARGET ${target} APPEND PROPERTY
               LINK_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/discover_tests.cmake")
endfunction()
