# Each area of the tree (a folder of Tests/, Benchmarks/ or Fuzz/) has a CMakeLists.txt of
# its own; these helpers keep those files to one line per program.

# Adds every immediate subfolder of the current source folder that has a CMakeLists.txt. The
# glob is re-checked at every build, so that a new area is picked up without a manual
# re-configure.
function(overbrow_add_subfolders)
    file(GLOB lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(list_file ${lists})
        get_filename_component(child ${list_file} DIRECTORY)
        add_subdirectory(${child})
    endforeach()
endfunction()

# overbrow_protocol_test(NAME SOURCES ...): a test program of the protocol library (no Qt).
function(overbrow_protocol_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE TarnwickProtocol ProtocolTestSupport GTest::gtest
                          GTest::gmock ${ARG_LIBS})
    # The label lets the sanitizer run check these programs for leaks apart from the app's.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS protocol)
endfunction()

# overbrow_app_test(NAME SOURCES ...): a test program of the application library; its main
# creates a QApplication on the offscreen platform.
function(overbrow_app_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE Overbrow AppTestSupport GTest::gtest GTest::gmock
                          ${ARG_LIBS})
    target_precompile_headers(${name} REUSE_FROM AppTestSupport)
    # One variable only: the discovery script splits a list of them into separate properties.
    # The test mains set OVERBROW_TEST_SOURCE_DIR and OVERBROW_TEST_BINARY_DIR themselves.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# overbrow_benchmark(NAME SOURCES ...)
function(overbrow_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY OVERBROW_BENCHMARKS ${name})
endfunction()

# overbrow_fuzz_target(NAME SOURCES ...): a libFuzzer target (built by scripts/fuzz with
# clang); name it fuzz_*, and keep its seed corpus in a corpus/ folder beside its sources.
function(overbrow_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE TarnwickProtocol ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
