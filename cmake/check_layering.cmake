# cmake -DSOURCE_DIR=<src> -DRULES=<rules> -P check_layering.cmake
# RULES: "folder=allowed,allowed|folder=..."; each folder is a path below
# SOURCE_DIR, each allowed entry the first two components of an include
# path (velk/math, models/korvex). Lists every include of a header outside
# the allowed folders and fails if there is any.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" rules "${RULES}")
set(faults "")
foreach(rule IN LISTS rules)
  string(REPLACE "=" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(f IN LISTS files)
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](velk|models)/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]*)[>\"].*$" "\\1" path "${line}")
      # velk/math/rev/core.hpp and velk/math.hpp both belong to velk/math.
      string(REGEX REPLACE "^([^/]+/[^/.]+).*$" "\\1" layer "${path}")
      if(NOT layer IN_LIST allowed)
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
        list(JOIN allowed ", " allowed_text)
        list(APPEND faults "src/${rel} includes <${path}>, but ${folder} may include only ${allowed_text}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "includes across layers:\n${text}")
endif()
