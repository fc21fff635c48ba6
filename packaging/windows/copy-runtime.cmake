# Copies the runtime that the deployment put beside the programs in FROM (DLLs and plugin
# folders, not the programs themselves) into TO, where the build tree's programs are.
# cmake -DFROM=folder -DTO=folder -P copy-runtime.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${FROM} ${FROM}/*)
foreach(file IN LISTS files)
    if(file MATCHES "\\.(exe|com)$")
        continue()
    endif()
    get_filename_component(folder ${TO}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${FROM}/${file} ${TO}/${file} ONLY_IF_DIFFERENT)
endforeach()
