# ovra_library(NAME SOURCES ... DEPS ...): a static library of one subsystem folder.
function(ovra_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
endfunction()

# ovra_test(NAME SOURCES ... DEPS ...): one GoogleTest binary run offscreen by CTest.
# DEPS name the layer under test and a test main from tests/support, nothing more.
# LINUX_ONLY gives the reason a test cannot run in the Windows build (under
# Wine): there it is listed as skipped, with that reason, and not built.
# WINE_SKIP names the cases (GoogleTest patterns) that the Windows build leaves
# out, for the reason WINE_SKIP_REASON: they are listed as a skipped test.
function(ovra_test name)
  cmake_parse_arguments(A "" "TIMEOUT;LINUX_ONLY;WINE_SKIP_REASON" "SOURCES;DEPS;WINE_SKIP"
    ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(WIN32 AND A_LINUX_ONLY)
    add_custom_target(${name})
    add_test(NAME ${name} COMMAND sh -c "echo 'Skipped in the Windows build: ${A_LINUX_ONLY}'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  # Qt's texts print as texts in failures.
  if(MSVC)
    target_compile_options(${name} PRIVATE /FI${CMAKE_SOURCE_DIR}/tests/support/qt_printers.h)
  else()
    target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/qt_printers.h)
  endif()
  if(WIN32 AND A_WINE_SKIP)
    list(JOIN A_WINE_SKIP ":" skipped)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${skipped})
    add_test(NAME ${name}_cases_left_out COMMAND sh -c
      "echo 'Skipped in the Windows build: ${skipped}: ${A_WINE_SKIP_REASON}'; exit 77")
    set_tests_properties(${name}_cases_left_out PROPERTIES SKIP_RETURN_CODE 77)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  # Each test program keeps its own embedded-engine lock folder: its database
  # files are its own, and no other process can hold it up.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fblock/${name})
  set(lock ${CMAKE_BINARY_DIR}/fblock/${name})
  set(drive "")
  if(WIN32)
    # Under Wine the Linux folders are on drive Z:; the engine takes its lock
    # folder in the Windows spelling only.
    set(drive "Z:")
    string(REPLACE "/" "\\" lock "Z:${lock}")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;OVRA_NO_KEYCHAIN=1;FIREBIRD_LOCK=${lock};OVRA_TEST_SOURCE=${drive}${CMAKE_SOURCE_DIR};OVRA_TEST_BINARY=${drive}${CMAKE_BINARY_DIR}")
  if(WIN32)
    # On Windows the engines of a desktop share named kernel objects whatever
    # their lock folders: a second engine with another folder is refused
    # ("Wrong file for memory mapping"). The test programs run one at a time.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK windows_embedded_engine)
  endif()
endfunction()
