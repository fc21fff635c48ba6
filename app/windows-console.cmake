# On Windows the program comes twice, from the same sources:
#   cid-setup.exe  the windowed program (Start menu, Explorer): no console window opens;
#   cid-setup.com  its console twin, for --cli, --help and --version in cmd.exe, PowerShell
#                  and scripts. A console runs "cid-setup" as the .com (.COM comes before .EXE
#                  in PATHEXT), waits for it, gives it its console for output and input, and
#                  passes its exit status on; a windowed program gets none of that. It needs
#                  Qt Core only, as the program does on other systems: for the windows it
#                  starts cid-setup.exe beside it, waits for it and passes its status on.
# Both set their standard streams up the same way (WindowsConsole.cpp).
target_sources(cid-setup PRIVATE WindowsConsole.h WindowsConsole.cpp)

cid_windows_resources(${CMAKE_CURRENT_BINARY_DIR}/windows-console/cid-setup.rc ${cid_manifest_arch}
    cid-setup.com)
qt_add_executable(cid-setup-console main.cpp WindowsConsole.h WindowsConsole.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/windows-console/cid-setup.rc)
set_target_properties(cid-setup-console PROPERTIES OUTPUT_NAME cid-setup SUFFIX .com)
target_compile_definitions(cid-setup-console PRIVATE CID_VERSION="${PROJECT_VERSION}"
    CID_CONSOLE_TWIN)
target_link_libraries(cid-setup-console PRIVATE cid_cli cid_session)
cid_policy(cid-setup-console)
add_dependencies(cid-setup-console cid-setup) # the windows it starts
if(MSVC)
    target_link_options(cid-setup-console PRIVATE /MANIFEST:NO)
endif()
install(TARGETS cid-setup-console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
