# The dashboard's Windows installer, K4Support-VERSION-x64.msi in the build
# folder: written by wixl (msitools) from packaging/windows/K4Support.wxs.in in
# the build folder, where it finds the files it names, then finished by
# packaging/windows/FinishMsi.cmake (docs/windows.md).
find_program(K4_WIXL wixl)
if(NOT K4_WIXL)
  message(STATUS "No wixl (msitools): the build makes no MSI")
  return()
endif()
add_executable(k4keepedited packaging/windows/KeepEditedFile.cpp)
target_link_options(k4keepedited PRIVATE -municode)

configure_file(demo/K4Support.INI packaging/K4Support.INI COPYONLY)
configure_file(packaging/windows/K4Support.wxs.in packaging/K4Support.wxs @ONLY)
set(K4_MSI ${CMAKE_BINARY_DIR}/K4Support-${PROJECT_VERSION}-x64.msi)
add_custom_command(OUTPUT ${K4_MSI}
  COMMAND ${K4_WIXL} --arch x64 --output ${K4_MSI}.partial packaging/K4Support.wxs
  COMMAND ${CMAKE_COMMAND} -DMSI=${K4_MSI}.partial -P ${PROJECT_SOURCE_DIR}/packaging/windows/FinishMsi.cmake
  COMMAND ${CMAKE_COMMAND} -E rename ${K4_MSI}.partial ${K4_MSI}
  DEPENDS K4Support k4check k4keepedited ${CMAKE_BINARY_DIR}/packaging/K4Support.wxs
          ${CMAKE_BINARY_DIR}/packaging/K4Support.INI ${PROJECT_SOURCE_DIR}/packaging/windows/FinishMsi.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  VERBATIM)
add_custom_target(msi ALL DEPENDS ${K4_MSI})
