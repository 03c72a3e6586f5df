# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 and runs what it
# builds under wine. The -posix compilers: the -win32 thread model has no
# std::mutex. Libraries come from the MinGW root and from K4_SYSROOT, where
# scripts/build-windows installs the ones Debian has no MinGW build of.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(K4_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${K4_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${K4_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${K4_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${K4_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${K4_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# try_compile projects read this file again: hand the sysroot on to them.
if(NOT K4_SYSROOT AND DEFINED ENV{K4_SYSROOT})
  set(K4_SYSROOT "$ENV{K4_SYSROOT}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES K4_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${K4_MINGW_TRIPLE} ${K4_SYSROOT})
set(CMAKE_PREFIX_PATH ${K4_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees the sysroot's .pc files only, never the machine's own.
if(K4_SYSROOT)
  set(ENV{PKG_CONFIG_LIBDIR} "${K4_SYSROOT}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# One self-contained .exe each: no DLL of the compiler's runtime or of
# winpthread to be found beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

find_program(K4_WINE NAMES wine wine64)
if(K4_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${K4_WINE})
endif()
