# What `cmake --install` puts under the prefix (GNUInstallDirs): the programs, the desktop
# entry, the icon in the hicolor theme, the manual page and the documents of the Debian
# package, which cmake/OverbrowPackage.cmake builds from the same rules.
include(GNUInstallDirs)

# An install copies what is built and builds nothing itself: the scripts build the target
# install-parts first, so that an install never builds every test program on the way.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(overbrow_packaging ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS overbrow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The hook program is found beside the running overbrow, so it shares its folder.
if(TARGET overbrow-hook)
    install(TARGETS overbrow-hook RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The icon, drawn from the brand mark by the program that draws it in the windows.
add_executable(write-icons ${CMAKE_SOURCE_DIR}/packaging/write-icons.cpp)
target_link_libraries(write-icons PRIVATE Overbrow)
set(icons_stamp ${overbrow_packaging}/icons.stamp)
add_custom_command(
    OUTPUT ${icons_stamp}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:write-icons>
            ${overbrow_packaging}/icons
    COMMAND ${CMAKE_COMMAND} -E touch ${icons_stamp}
    DEPENDS write-icons
    COMMENT "Drawing the application icon"
    VERBATIM)
add_custom_target(application-icons ALL DEPENDS ${icons_stamp})
install(DIRECTORY ${overbrow_packaging}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The desktop entry names the installed program by its path, known only at install time.
install(CODE "include(\"${CMAKE_SOURCE_DIR}/cmake/OverbrowDesktopEntry.cmake\")
overbrow_install_desktop_entry(\"${CMAKE_SOURCE_DIR}/packaging/app.vantrel.notch.desktop.in\"
    \"${overbrow_packaging}/entries\" \"${CMAKE_INSTALL_BINDIR}\" \"${CMAKE_INSTALL_DATADIR}\")")

# The documents a Debian package carries: the copyright, with the fonts' licence texts, and
# the changelog, compressed as Debian's tools compress it (gzip -9n: no name or time inside,
# so the file is the same at every build).
set(resources ${CMAKE_SOURCE_DIR}/Sources/Overbrow/Resources)
set(copyright ${overbrow_packaging}/copyright)
add_custom_command(
    OUTPUT ${copyright}
    COMMAND ${CMAKE_COMMAND} -DHEAD=${CMAKE_SOURCE_DIR}/packaging/copyright
            -DOFL=${resources}/Fonts/OFL.txt -DSYMBOLS=${resources}/Symbols/LICENSE.txt
            -DOUTPUT=${copyright} -P ${CMAKE_SOURCE_DIR}/cmake/OverbrowCopyright.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/copyright ${resources}/Fonts/OFL.txt
            ${resources}/Symbols/LICENSE.txt ${CMAKE_SOURCE_DIR}/cmake/OverbrowCopyright.cmake
    VERBATIM)
find_program(OVERBROW_GZIP gzip REQUIRED)
set(changelog ${overbrow_packaging}/changelog.gz)
add_custom_command(
    OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog
            ${overbrow_packaging}/changelog
    COMMAND ${OVERBROW_GZIP} -9nf ${overbrow_packaging}/changelog
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(package-documents ALL DEPENDS ${copyright} ${changelog})
install(FILES ${copyright} ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/overbrow)

# The manual page: the program's own --help and --version (which need no display), with the
# files it keeps.
find_program(OVERBROW_HELP2MAN help2man REQUIRED)
set(manual ${overbrow_packaging}/overbrow.1)
add_custom_command(
    OUTPUT ${manual}.gz
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${OVERBROW_HELP2MAN} --no-info
            "--name=companion for developers who run AI coding agents"
            --include=${CMAKE_SOURCE_DIR}/packaging/overbrow.h2m --output=${manual}
            $<TARGET_FILE:overbrow>
    COMMAND ${OVERBROW_GZIP} -9nf ${manual}
    DEPENDS overbrow ${CMAKE_SOURCE_DIR}/packaging/overbrow.h2m
    COMMENT "Writing the manual page"
    VERBATIM)
add_custom_target(manual-page ALL DEPENDS ${manual}.gz)
install(FILES ${manual}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Everything the install rules copy.
add_custom_target(install-parts DEPENDS overbrow application-icons package-documents
                                        manual-page)
if(TARGET overbrow-hook)
    add_dependencies(install-parts overbrow-hook)
endif()
