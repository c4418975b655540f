# velk_layering_test(): a CTest test that fails when a source folder
# includes a header of a layer it does not build on. A module may include
# itself and the modules its velk_module declaration links, directly or
# through them; a folder registered in the global property
# VELK_LAYER_FOLDERS as "<folder below src>:<modules...>" likewise.

# The modules <name> builds on, itself excluded, into <out>.
function(velk_module_closure out name)
  get_property(modules GLOBAL PROPERTY VELK_MODULES)
  set(result "")
  set(pending ${name})
  while(pending)
    list(POP_FRONT pending current)
    get_property(deps GLOBAL PROPERTY VELK_MODULE_DEPS_${current})
    foreach(dep IN LISTS deps)
      if(dep IN_LIST modules AND NOT dep IN_LIST result)
        list(APPEND result ${dep})
        list(APPEND pending ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(velk_layering_test)
  # One rule per folder, "folder=allowed,allowed,...", rules joined by "|".
  set(rules "")
  get_property(modules GLOBAL PROPERTY VELK_MODULES)
  foreach(m IN LISTS modules)
    velk_module_closure(below ${m})
    set(allowed velk/${m})
    foreach(b IN LISTS below)
      list(APPEND allowed velk/${b})
    endforeach()
    list(JOIN allowed "," allowed)
    list(APPEND rules "velk/${m}=${allowed}")
  endforeach()
  get_property(folders GLOBAL PROPERTY VELK_LAYER_FOLDERS)
  foreach(entry IN LISTS folders)
    string(REPLACE ":" ";" parts "${entry}")
    list(POP_FRONT parts folder)
    separate_arguments(uses UNIX_COMMAND "${parts}")
    set(allowed ${folder})
    foreach(u IN LISTS uses)
      velk_module_closure(below ${u})
      foreach(b IN ITEMS ${u} ${below})
        if(NOT velk/${b} IN_LIST allowed)
          list(APPEND allowed velk/${b})
        endif()
      endforeach()
    endforeach()
    list(JOIN allowed "," allowed)
    list(APPEND rules "${folder}=${allowed}")
  endforeach()
  list(JOIN rules "|" rules)
  add_test(NAME include_layering
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src
                   -DRULES=${rules} -P ${CMAKE_SOURCE_DIR}/cmake/check_layering.cmake)
endfunction()
