# Puts the documents of the Windows package into its folder STAGE: README.txt (Persian and
# English) and the LICENSES folder: where Qt's source is, Qt's licence, the changed Qt
# library's source and both its patches, and the licences of the code that Qt and the compiler
# runtime bring. Texts get CRLF line endings; those that are not plain ASCII are UTF-8 with a
# byte order mark, so Notepad shows them right.
# cmake -DSTAGE=folder -DSOURCE=packaging/windows -DQT=qt-prefix -P stage-documents.cmake

# windows_text(FROM TO [BOM]): BOM puts the UTF-8 byte order mark first (README.txt has it).
function(windows_text from to)
    file(READ ${from} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    if(ARGV2 STREQUAL "BOM")
        string(ASCII 239 187 191 bom) # the bytes EF BB BF
        string(PREPEND text "${bom}")
    endif()
    file(WRITE ${to} "${text}")
endfunction()

set(licences ${STAGE}/LICENSES)
file(MAKE_DIRECTORY ${licences}/source)
windows_text(${SOURCE}/README.txt ${STAGE}/README.txt)
windows_text(${SOURCE}/THIRD-PARTY.txt ${licences}/THIRD-PARTY.txt)
windows_text(${QT}/LICENSES/LGPL-3.0-only.txt ${licences}/LGPL-3.0.txt)
windows_text(${QT}/LICENSES/GPL-3.0-only.txt ${licences}/GPL-3.0.txt)
windows_text(${QT}/BUILD-INFO/qtbase-debian-copyright ${licences}/Qt-third-party.txt BOM)

# The compiler runtime's licences, as Debian ships them with the cross compiler.
set(runtime "")
foreach(copyright /usr/share/doc/gcc-mingw-w64-base/copyright
        /usr/share/doc/mingw-w64-common/copyright)
    file(READ ${copyright} text)
    string(APPEND runtime "${copyright}\n\n${text}\n\n")
endforeach()
file(WRITE ${licences}/mingw-runtime.txt.in "${runtime}")
windows_text(${licences}/mingw-runtime.txt.in ${licences}/mingw-runtime.txt BOM)
file(REMOVE ${licences}/mingw-runtime.txt.in)

# The one changed Qt library: its source as released, and the two changes, in the order they
# are applied (THIRD-PARTY.txt says what each does).
file(COPY_FILE ${QT}/BUILD-INFO/sources/qtserialport-6.4.2-upstream-v6.4.2.tar.xz
     ${licences}/source/qtserialport-6.4.2.tar.xz)
file(COPY_FILE ${QT}/BUILD-INFO/qtserialport-6.4.2-wine-read-without-WaitCommEvent.patch
     ${licences}/source/qtserialport-6.4.2-wine-read.patch)
file(COPY_FILE ${QT}/BUILD-INFO/qtserialport-6.4.2-QTBUG-108450-notifier-queue.patch
     ${licences}/source/qtserialport-6.4.2-QTBUG-108450-notifier-queue.patch)
