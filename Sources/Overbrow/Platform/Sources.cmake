# The notch panel's input region and the hand-back of the keyboard speak to the X server
# through xcb and its shape extension.
pkg_check_modules(XCB_SHAPE REQUIRED IMPORTED_TARGET xcb xcb-shape)
target_link_libraries(Overbrow PUBLIC PkgConfig::XCB_SHAPE)
# An installed program knows itself by the desktop entry in its prefix's data folder, found
# from its bin folder as the install rules lay them out (GNUInstallDirs).
include(GNUInstallDirs)
file(RELATIVE_PATH data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR})
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/ApplicationPackage.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS "OVERBROW_DATA_FROM_BIN=\"${data_from_bin}\"")
