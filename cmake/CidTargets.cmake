# How a target of ours is made, in one place.

option(CID_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)

# cid_policy(TARGET [PLAIN]): the warning policy every target of ours takes. Product code also
# says which encoding each string literal has (no implicit conversion from or to 8-bit text);
# PLAIN targets (tests, benchmarks, fuzz drivers) may be plainer.
function(cid_policy target)
    cmake_parse_arguments(ARG "PLAIN" "" "" ${ARGN})
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /utf-8
            $<$<BOOL:${CID_WARNINGS_AS_ERRORS}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
            -Wno-sign-conversion $<$<BOOL:${CID_WARNINGS_AS_ERRORS}>:-Werror>)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
    if(NOT ARG_PLAIN)
        target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
    endif()
endfunction()

# cid_add_library(NAME [MODULE] SOURCES ... [PUBLIC ...] [PRIVATE ...]): a library of ours, built
# from its folder's sources (a static library unless MODULE), with the policy above.
function(cid_add_library name)
    cmake_parse_arguments(ARG "MODULE" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    if(ARG_MODULE)
        qt_add_library(${name} MODULE ${ARG_SOURCES})
    else()
        qt_add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    cid_policy(${name})
endfunction()
