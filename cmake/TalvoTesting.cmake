# Test helpers: every test runs under Wine (the toolchain's emulator) in the build's own prefix and Xvfb,
# prepared once by the "wine_setup" fixture and stopped by "wine_cleanup".

set(TALVO_WINE_ROOT ${CMAKE_BINARY_DIR}/wine)
set(TALVO_TEST_ENV "TALVO_WINE_ROOT=${TALVO_WINE_ROOT}" "WINEDEBUG=-all" "TALVO_ARCH=${CMAKE_SYSTEM_PROCESSOR}")

# The fixtures name their CTest ($PPID of the shell): a second CTest run in this build tree that ends first then
# leaves this run's Wine servers and display alone.
add_test(NAME wine_setup COMMAND sh -c "${CMAKE_SOURCE_DIR}/tools/wine-env.sh prefix && ${CMAKE_SOURCE_DIR}/tools/wine-env.sh display && ${CMAKE_SOURCE_DIR}/tools/wine-env.sh begin $PPID")
set_tests_properties(wine_setup PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${TALVO_TEST_ENV}" TIMEOUT 600)
add_test(NAME wine_cleanup COMMAND sh -c "${CMAKE_SOURCE_DIR}/tools/wine-env.sh stop $PPID")
set_tests_properties(wine_cleanup PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${TALVO_TEST_ENV}")

# talvo_test_properties(<test> [TIMEOUT s]): the environment and fixture every test needs.
function(talvo_test_properties test)
    cmake_parse_arguments(T "" "TIMEOUT" "" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${TALVO_TEST_ENV}" FIXTURES_REQUIRED wine
                         TIMEOUT ${T_TIMEOUT})
    # tools/wine-run.sh reports a program still running shortly before the test's limit, which it finds in the
    # test's environment: handed on once the folder is done, so that a limit set there later counts.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL talvo_test_pass_timeout [[${test}]])")
endfunction()

function(talvo_test_pass_timeout test)
    get_test_property(${test} TIMEOUT timeout)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "TALVO_TEST_TIMEOUT=${timeout}")
endfunction()

# talvo_test_own_display(<test>...): each GoogleTest program gets an Xvfb display of its own
# (tools/with-display.sh), so tests that show windows run in parallel with the rest. Script tests take
# OWN_DISPLAY in talvo_add_script_test instead (their programs then share the script's display).
function(talvo_test_own_display)
    foreach(test ${ARGN})
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "TALVO_OWN_DISPLAY=1")
    endforeach()
endfunction()

# talvo_add_gtest(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [ARGS ...]): a GoogleTest program run as one test.
function(talvo_add_gtest name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    # A test program's own code is compiled without optimisation: the code under test comes optimised from the
    # libraries it links, and optimising the test cases' assertion macros took most of the build on a small
    # machine.
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0>)
    target_link_libraries(${name} PRIVATE ${T_LIBS} talvotest gtest_main gtest)
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
    talvo_test_properties(${name} TIMEOUT ${T_TIMEOUT})
endfunction()

# talvo_add_script_test(<name> COMMAND ... [TIMEOUT s] [OWN_DISPLAY]): an end-to-end driver (Python or shell) run
# on the host; with OWN_DISPLAY it and every program it runs get an Xvfb display of their own.
function(talvo_add_script_test name)
    cmake_parse_arguments(T "OWN_DISPLAY" "TIMEOUT" "COMMAND" ${ARGN})
    if(T_OWN_DISPLAY)
        list(PREPEND T_COMMAND ${CMAKE_SOURCE_DIR}/tools/with-display.sh)
    endif()
    add_test(NAME ${name} COMMAND ${T_COMMAND})
    talvo_test_properties(${name} TIMEOUT ${T_TIMEOUT})
    # End-to-end drivers carry the label tools/flakehunt.sh picks by default.
    set_property(TEST ${name} APPEND PROPERTY LABELS e2e)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
                 "TALVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "TALVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
                 "TALVO_WINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run.sh" "PYTHONPATH=${CMAKE_SOURCE_DIR}/testing")
endfunction()

# talvo_add_benchmark(<name> SOURCES ... [LIBS ...]): a program that prints figures; tools/bench.sh runs
# every one listed in build/benchmarks.txt (programs under Wine, scripts on the host).
set_property(GLOBAL PROPERTY TALVO_BENCHMARKS "")
function(talvo_add_benchmark name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    # The shared clock of the benchmarks (talvotest/benchclock.h, header only).
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testing/support/include)
    set_property(GLOBAL APPEND PROPERTY TALVO_BENCHMARKS "exe $<TARGET_FILE:${name}>")
endfunction()

# talvo_add_benchmark_script(<command...>): a benchmark driver run on the host (it may run programs itself).
function(talvo_add_benchmark_script)
    list(JOIN ARGN " " cmd)
    set_property(GLOBAL APPEND PROPERTY TALVO_BENCHMARKS "script ${cmd}")
endfunction()

function(talvo_write_benchmark_list)
    get_property(list GLOBAL PROPERTY TALVO_BENCHMARKS)
    list(JOIN list "\n" text)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/benchmarks.txt CONTENT "${text}\n")
endfunction()

# talvo_add_gtests(<dir> LIBS ... [TIMEOUT s]): one GoogleTest program per <dir>/*_test.cpp, named after the file.
function(talvo_add_gtests dir)
    cmake_parse_arguments(T "" "TIMEOUT" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    foreach(src ${tests})
        get_filename_component(name ${src} NAME_WE)
        talvo_add_gtest(${name} SOURCES ${src} LIBS ${T_LIBS} TIMEOUT ${T_TIMEOUT})
    endforeach()
endfunction()
