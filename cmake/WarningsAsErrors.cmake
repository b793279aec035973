# Warnings in the project's own code are errors, so that the build stays
# free of them. Only the sources in the source tree get -Werror: what moc,
# rcc, qmlcachegen and qdbusxml2cpp generate into the build tree, and any
# header of another project, keep their warnings as warnings.
option(KOLVAR_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own sources" ON)

# Every target made below `directory`, its subdirectories included.
function(kolvar_targets_below directory result)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    kolvar_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Adds -Werror to each C++ source of the project's own targets that lies in
# the source tree. Call once, after every target is made.
function(kolvar_make_warnings_errors)
  if(NOT KOLVAR_WARNINGS_AS_ERRORS)
    return()
  endif()
  kolvar_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(directory ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<" OR NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${directory} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} generated)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} own)
      if(own AND NOT generated)
        set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Werror)
      endif()
    endforeach()
  endforeach()
endfunction()
