# What the Windows programs load at run time, copied beside them into bin/ at
# configure time: Qt and its plugins, curl, libzip, the credential store, the
# embedded Firebird engine with ICU, and the compiler's runtime. The setup
# program installs the same folder (scripts/windows-package).
set(sdk ${OVRA_WINDOWS_SDK})
set(bin ${CMAKE_BINARY_DIR}/bin)
string(REGEX REPLACE "^([0-9]+).*" "\\1" gcc_major ${CMAKE_CXX_COMPILER_VERSION})
set(mingw_gcc /usr/lib/gcc/x86_64-w64-mingw32/${gcc_major}-posix)

set(OVRA_WINDOWS_RUNTIME
  ${mingw_gcc}/libstdc++-6.dll ${mingw_gcc}/libgcc_s_seh-1.dll
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll /usr/x86_64-w64-mingw32/lib/zlib1.dll)
foreach(m Core Gui Widgets PrintSupport Network Charts Test)
  list(APPEND OVRA_WINDOWS_RUNTIME ${sdk}/qt/bin/Qt6${m}.dll)
endforeach()
list(APPEND OVRA_WINDOWS_RUNTIME
  ${sdk}/libs/bin/libcurl.dll ${sdk}/libs/bin/libzip.dll ${sdk}/libs/bin/libqt6keychain.dll
  ${sdk}/firebird/bin/fbclient.dll ${sdk}/firebird/bin/icuuc72.dll
  ${sdk}/firebird/bin/icuin72.dll ${sdk}/firebird/bin/icudt72.dll
  ${sdk}/firebird/share/firebird.msg)
file(COPY ${OVRA_WINDOWS_RUNTIME} DESTINATION ${bin})

# Subfolders: Qt's plugins where Qt looks for them, the engine where fbclient does.
file(COPY ${sdk}/qt/plugins/platforms/qwindows.dll ${sdk}/qt/plugins/platforms/qoffscreen.dll
  ${sdk}/qt/plugins/platforms/qminimal.dll DESTINATION ${bin}/platforms)
file(COPY ${sdk}/qt/plugins/styles/qwindowsvistastyle.dll DESTINATION ${bin}/styles)
file(COPY ${sdk}/qt/plugins/imageformats/ DESTINATION ${bin}/imageformats)
file(COPY ${sdk}/qt/plugins/tls/qschannelbackend.dll DESTINATION ${bin}/tls)
file(COPY ${sdk}/firebird/bin/engine12.dll DESTINATION ${bin}/plugins)
file(COPY ${sdk}/firebird/bin/fbintl.dll ${sdk}/firebird/share/intl/fbintl.conf
  DESTINATION ${bin}/intl)
foreach(f ${OVRA_WINDOWS_RUNTIME})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "Missing for the Windows programs: ${f}")
  endif()
endforeach()
