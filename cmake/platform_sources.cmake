# Platform variants are sibling files: name_posix.cpp and name_windows.cpp. This keeps, in a
# list of sources, only the ones of the platform being built.
function(fennowick_platform_sources list_var)
  if(WIN32)
    list(FILTER ${list_var} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${list_var} EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${list_var} "${${list_var}}" PARENT_SCOPE)
endfunction()
