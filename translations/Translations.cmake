# The program's own texts in other languages than English (the error details; the operator
# texts the windows are designed with stay as they are): one cid-setup_<language>.ts a language,
# made and kept up to date with lupdate. A build turns them into .qm files with the host's
# lrelease (Debian: qt6-l10n-tools), for the Windows cross-build too, and embeds them as
# resources under :/cid/translations. A new language is one more file here and in this list.
# A right-to-left translation keeps each piece of Latin text (a path, the system's words, a
# command) between U+2066 and U+2069 (left-to-right isolate, pop directional isolate), as the
# Persian one does: invisible in most editors, shown by Qt Linguist.
set(CID_TRANSLATIONS ${CMAKE_CURRENT_LIST_DIR}/cid-setup_fa.ts)

# Where Qt keeps its host tools: the Qt in use (a native build) or the host's (a cross-build).
find_program(CID_LRELEASE lrelease
    HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} ${QT_HOST_PATH}/${QT6_HOST_INFO_BINDIR}
        /usr/lib/qt6/bin
    REQUIRED)

# cid_add_translations(TARGET): TARGET carries the translations.
function(cid_add_translations target)
    set(qm_files "")
    foreach(ts IN LISTS CID_TRANSLATIONS)
        get_filename_component(name ${ts} NAME_WE)
        set(qm ${CMAKE_CURRENT_BINARY_DIR}/translations/${name}.qm)
        add_custom_command(OUTPUT ${qm}
            COMMAND ${CID_LRELEASE} -silent ${ts} -qm ${qm}
            DEPENDS ${ts}
            COMMENT "Translation ${name}.qm"
            VERBATIM)
        list(APPEND qm_files ${qm})
    endforeach()
    qt_add_resources(${target} "cid_translations" PREFIX "/cid/translations"
        BASE ${CMAKE_CURRENT_BINARY_DIR}/translations FILES ${qm_files})
endfunction()
