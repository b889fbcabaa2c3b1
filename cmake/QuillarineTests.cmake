# quillarine_resource_locks(<out> FIXTURES <fixtures...> LOCKS <locks...>)
# The resource locks of a test with those fixtures: the locks it names, and the keyboard of the
# X display for a test with windows on it. The client takes the keyboard a moment after its
# window shows, so two such tests would take the input focus from each other.
function(quillarine_resource_locks OUT)
    cmake_parse_arguments(L "" "" "FIXTURES;LOCKS" ${ARGN})
    set(locks ${L_LOCKS})
    if("xvfb" IN_LIST L_FIXTURES)
        list(APPEND locks x-input-focus)
    endif()
    set(${OUT} "${locks}" PARENT_SCOPE)
endfunction()

# quillarine_add_test(NAME <name> LABEL <label> SOURCES <files...> LIBS <targets...> [BROWSER]
#                     [FIXTURES <fixtures...>] [RESOURCE_LOCK <locks...>] [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>])
# Builds one GoogleTest executable and registers it as one CTest test, so a subsystem's
# tests run with `ctest -L <label>`, and the target `<label>-tests` builds them.
#
# A test of the suites in QUILLARINE_SANITIZED_SUITES also carries the label `sanitized`, and
# the target `sanitized-tests` builds it: the sanitizer trees run those and only those.
# BROWSER marks a test that starts Chromium (the browser, or the client that holds it), which
# runs in the default tree alone.
set(QUILLARINE_SANITIZED_SUITES diag platform card applet session program simulator)

function(quillarine_add_test)
    cmake_parse_arguments(T "BROWSER" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;FIXTURES;RESOURCE_LOCK;ENVIRONMENT" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(labels ${T_LABEL})
    if(T_LABEL IN_LIST QUILLARINE_SANITIZED_SUITES AND NOT T_BROWSER)
        list(APPEND labels sanitized)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT})
    foreach(label IN LISTS labels)
        if(NOT TARGET ${label}-tests)
            add_custom_target(${label}-tests)
        endif()
        add_dependencies(${label}-tests ${T_NAME})
    endforeach()
    if(T_FIXTURES)
        set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
    # The daemon's restorer runs after the test wherever it runs, so it is built with it.
    if("pcscd-stopped" IN_LIST T_FIXTURES)
        add_dependencies(${T_NAME} rig.pcscd.restore)
    endif()
    quillarine_resource_locks(locks FIXTURES ${T_FIXTURES} LOCKS ${T_RESOURCE_LOCK})
    if(locks)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
    if(T_ENVIRONMENT)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
endfunction()
