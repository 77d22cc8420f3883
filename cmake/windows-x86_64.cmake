# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, as
# the SDK's libraries were built). OVRA_WINDOWS_SDK names the unpacked SDK
# (qt/, libs/, firebird/); scripts/windows-build passes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OVRA_WINDOWS_SDK)
if(NOT OVRA_WINDOWS_SDK AND DEFINED ENV{OVRA_WINDOWS_SDK})
  set(OVRA_WINDOWS_SDK $ENV{OVRA_WINDOWS_SDK})
endif()
if(NOT OVRA_WINDOWS_SDK)
  message(FATAL_ERROR "Set OVRA_WINDOWS_SDK to the unpacked Windows SDK")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${OVRA_WINDOWS_SDK}/qt ${OVRA_WINDOWS_SDK}/libs
  ${OVRA_WINDOWS_SDK}/firebird)
set(CMAKE_PREFIX_PATH ${OVRA_WINDOWS_SDK}/qt ${OVRA_WINDOWS_SDK}/libs)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's build tools (moc, rcc) are Debian's own, of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Build-time tools and test programs run under Wine.
find_program(OVRA_WINE wine REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${OVRA_WINE})
