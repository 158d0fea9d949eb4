# The global hot keys grab their chords on the X server's root window through Xlib; the
# event monitors read XInput 2 raw events through xcb, which reports a lost server rather
# than ending the program; the clipboard's owner is watched through XFixes.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XCB_XINPUT REQUIRED IMPORTED_TARGET xcb xcb-xinput xcb-xfixes)
target_link_libraries(Overbrow PUBLIC PkgConfig::X11 PkgConfig::XCB_XINPUT)
