# k4_program_version(TARGET DESCRIPTION): on Windows, a version resource made
# from the project's version, so that the program says which release it is.
include_guard(DIRECTORY)
if(WIN32)
  enable_language(RC) # in each folder that includes this: a function cannot
endif()

function(k4_program_version target description)
  if(NOT WIN32)
    return()
  endif()
  set(K4_PROGRAM_NAME ${target})
  set(K4_PROGRAM_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ProgramVersion.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
