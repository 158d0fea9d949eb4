# The notch panel's input region and the hand-back of the keyboard speak to the X server
# through xcb and its shape extension.
pkg_check_modules(XCB_SHAPE REQUIRED IMPORTED_TARGET xcb xcb-shape)
target_link_libraries(Overbrow PUBLIC PkgConfig::XCB_SHAPE)
