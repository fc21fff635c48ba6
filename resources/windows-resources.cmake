# Configures the Windows resource script for an architecture: cid_windows_resources(OUT ARCH
# [FILE_NAME]) writes OUT (the .rc) and its manifest beside it. ARCH is the manifest's processor
# architecture: X86 for 32-bit programs, amd64 for 64-bit ones (Windows refuses to start a
# program whose manifest names another architecture). FILE_NAME is the program's file name in
# the version record (cid-setup.exe unless given).
function(cid_windows_resources out arch)
    set(CID_FILE_NAME cid-setup.exe)
    if(ARGC GREATER 2)
        set(CID_FILE_NAME ${ARGV2})
    endif()
    get_filename_component(dir ${out} DIRECTORY)
    set(CID_MANIFEST_ARCH ${arch})
    set(CID_MANIFEST ${dir}/cid-setup.manifest)
    set(CID_ICON ${PROJECT_SOURCE_DIR}/resources/pictures/rendered/cid-setup.ico)
    configure_file(${PROJECT_SOURCE_DIR}/resources/cid-setup.manifest.in ${CID_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/resources/cid-setup.rc.in ${out} @ONLY)
endfunction()
