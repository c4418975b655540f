# velk_module(<name> [deps...]) builds library velk_<name> from every .cpp
# under src/velk/<name>. Other module names in deps are linked as velk_<dep>;
# anything else is linked as given.
function(velk_module name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/velk/${name}/*.cpp)
  set(deps velk_headers)
  foreach(dep IN LISTS ARGN)
    if(TARGET velk_${dep})
      list(APPEND deps velk_${dep})
    else()
      list(APPEND deps ${dep})
    endif()
  endforeach()
  if(sources)
    add_library(velk_${name} STATIC ${sources})
    target_link_libraries(velk_${name} PUBLIC ${deps})
  else()
    add_library(velk_${name} INTERFACE)
    target_link_libraries(velk_${name} INTERFACE ${deps})
  endif()
endfunction()

# velk_tests(<dir> <libs...>): one test program for the tree tests/<dir>;
# each file in a folder named solo becomes a program of its own (for tests
# that replace global functions such as operator new).
function(velk_tests dir)
  string(REPLACE "/" "_" tname ${dir})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/solo/")
  if(sources)
    add_executable(test_${tname} ${sources})
    target_link_libraries(test_${tname} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
    target_compile_definitions(test_${tname} PRIVATE KORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_include_directories(test_${tname} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    gtest_discover_tests(test_${tname} DISCOVERY_TIMEOUT 60
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  file(GLOB_RECURSE solos CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER solos INCLUDE REGEX "/solo/")
  foreach(solo IN LISTS solos)
    get_filename_component(sname ${solo} NAME_WE)
    add_executable(test_${tname}_${sname} ${solo})
    target_link_libraries(test_${tname}_${sname} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
    target_compile_definitions(test_${tname}_${sname} PRIVATE KORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_include_directories(test_${tname}_${sname} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    gtest_discover_tests(test_${tname}_${sname} DISCOVERY_TIMEOUT 60
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endforeach()
endfunction()
