# The global hot keys grab their chords on the X server's root window through Xlib.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(Overbrow PUBLIC PkgConfig::X11)
