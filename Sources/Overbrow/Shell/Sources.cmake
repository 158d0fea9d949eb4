# --version prints the project's version. Only the one file carries it, so that a new version
# rebuilds that file alone.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS "OVERBROW_VERSION=\"${PROJECT_VERSION}\"")
