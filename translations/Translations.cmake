# The program's own texts in other languages than English (the error details; the operator
# texts the windows are designed with stay as they are): one cid-setup_<language>.ts a language,
# made and kept up to date with lupdate. A build turns them into .qm files with Qt's lrelease
# and embeds them as resources under :/cid/translations. A new language is one more file here
# and in this list.
# A right-to-left translation keeps each piece of Latin text (a path, the system's words, a
# command) between U+2066 and U+2069 (left-to-right isolate, pop directional isolate), as the
# Persian one does: invisible in most editors, shown by Qt Linguist.
set(CID_TRANSLATIONS ${CMAKE_CURRENT_LIST_DIR}/cid-setup_fa.ts)

# Qt's Linguist tools package (Debian: qt6-tools-dev, with lrelease and lupdate from
# qt6-l10n-tools). A cross-build finds the host's, as Qt looks for every *Tools package under
# QT_HOST_PATH: the Qt for Windows archive holds no Linguist tools of its own, and needs none.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

# cid_add_translations(TARGET): TARGET carries the translations. Qt's qt_add_translations
# would also make an lupdate target from TARGET's sources alone, and our texts come from
# several folders (tests/check-translations.sh runs lupdate over all of them), so the .qm files
# are made and embedded in two steps.
function(cid_add_translations target)
    set_source_files_properties(${CID_TRANSLATIONS} PROPERTIES OUTPUT_LOCATION translations)
    qt_add_lrelease(${target} TS_FILES ${CID_TRANSLATIONS} OPTIONS -silent
        QM_FILES_OUTPUT_VARIABLE qm_files)
    qt_add_resources(${target} "cid_translations" PREFIX "/cid/translations"
        BASE ${CMAKE_CURRENT_BINARY_DIR}/translations FILES ${qm_files})
endfunction()
