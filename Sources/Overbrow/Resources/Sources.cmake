#The fonts, the icon font and the images are compiled into the application library, so the
#application never reads them from the source tree or any other folder at run time.They sit
#under the resource prefix / Overbrow, keeping their folder names(":/Overbrow/Fonts/...").
#They are stored without compression, so that the fonts are read where they lie in the
#program's memory instead of being unpacked into copies.
file(GLOB overbrow_resource_files CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/Fonts/*.ttf
     ${CMAKE_CURRENT_LIST_DIR}/Symbols/*.ttf
     ${CMAKE_CURRENT_LIST_DIR}/Images/*.png)
list(SORT overbrow_resource_files)
qt_add_resources(Overbrow overbrow_resources
                 PREFIX "/Overbrow"
                 BASE ${CMAKE_CURRENT_LIST_DIR}
                 OPTIONS --no-compress
                 FILES ${overbrow_resource_files})
