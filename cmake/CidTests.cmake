# How a test of ours is declared: its CTest labels, which say what it needs
# (docs/building-and-testing.md#what-each-test-needs). Every test has at least one:
#   logic    the program's logic alone, in one process, no display (Qt's minimal platform)
#   widgets  real windows, drawn on Qt's offscreen platform
#   program  whole programs: tests and scripts that start the built programs, the windows under
#            window managers on a virtual X server, the display going away, the installed
#            layout, the fuzz programs built and run
#   static   static analysis (clang-tidy, clazy)
#   slow     long by design: runs with the program's own waits, soaks, fuzzing
#   tree     the tree's shape: layers, format, document links, translations, generators
# The quick preset runs what is neither slow, static nor program.
set(CID_TEST_LABELS logic widgets program static slow tree)

# cid_label_test(NAME LABEL...): gives a test of this folder its labels, which must be some of
# the list above.
function(cid_label_test name)
    if(NOT ARGN)
        message(FATAL_ERROR "test ${name}: no label (one of: ${CID_TEST_LABELS})")
    endif()
    foreach(label IN LISTS ARGN)
        if(NOT label IN_LIST CID_TEST_LABELS)
            message(FATAL_ERROR "test ${name}: unknown label ${label} (one of: ${CID_TEST_LABELS})")
        endif()
    endforeach()
    set_tests_properties(${name} PROPERTIES LABELS "${ARGN}")
endfunction()

# cid_add_check(NAME LABELS label... COMMAND command... [TIMEOUT seconds] [MAY_SKIP]
#               [ENVIRONMENT var=value...]): a test that is a script or a tool of its own, not a
# QtTest suite (those are cid_add_test's, in tests/CMakeLists.txt). MAY_SKIP: a first line
# "SKIP: why" reports it skipped (a tool it needs is missing).
function(cid_add_check name)
    cmake_parse_arguments(ARG "MAY_SKIP" "TIMEOUT" "LABELS;COMMAND;ENVIRONMENT" ${ARGN})
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    cid_label_test(${name} ${ARG_LABELS})
    if(ARG_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    endif()
    if(ARG_MAY_SKIP)
        set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^SKIP:")
    endif()
    if(ARG_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
endfunction()
