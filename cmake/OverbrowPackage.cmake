# The Debian package (`scripts/package`, or cpack in a configured build folder): the install
# rules under /usr, the binaries stripped, the dependencies read from what the binaries link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME overbrow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion for developers who run AI coding agents")
# The long description, in lines that fit the 80 columns of a package listing.
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick shows the shared workspace of the local workspace service (goal,
tasks, findings, decisions, items that need you, agent sessions and the
conversation) in a Work window, a tray item and a panel that hangs from the
top edge of the screen. Its protocol library carries the hook protocol, risk
classifier and policy, secret redaction, the hash-chained ledger and signed
handoff packets that agents' tool calls pass through.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Overbrow developers <overbrow@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window-system plugins at run time, so no binary names them: the X11 one (the
# notch panel runs under X11 or XWayland) is in qt6-qpa-plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
