# Runs at install time: writes the desktop entry with the installed program's absolute path,
# so that the menu starts it whether or not its bin folder is on the session's search path
# (a first install into ~/.local/bin is not, until the next login).

# The Exec value for a program path: plain when it holds no character the desktop entry
# format reserves, else quoted with the quoted argument's escapes; then the value's own
# escape doubles every backslash, and a percent sign is written twice.
function(overbrow_exec_value path out)
    string(REGEX MATCH "[ \t\"'\\\\><~|&;$*?#()`]" reserved "${path}")
    set(value "${path}")
    if(reserved)
        string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" value "${value}")
        set(value "\"${value}\"")
    endif()
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "%" "%%" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# overbrow_install_desktop_entry(TEMPLATE SCRATCH BINDIR DATADIR): BINDIR and DATADIR as
# GNUInstallDirs gives them (relative to the prefix, or absolute).
function(overbrow_install_desktop_entry template scratch bindir datadir)
    foreach(dir bindir datadir)
        if(NOT IS_ABSOLUTE "${${dir}}")
            set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
        endif()
    endforeach()
    set(program "${bindir}/overbrow")
    if(program MATCHES "[\n\r]")
        message(FATAL_ERROR "The program's path cannot be written to a desktop entry.")
    endif()
    overbrow_exec_value("${program}" EXEC)
    string(REPLACE "\\" "\\\\" TRY_EXEC "${program}")
    # One scratch file per destination, so that two installs at once do not share it.
    string(SHA1 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(entry "${scratch}/${destination}/app.vantrel.notch.desktop")
    configure_file("${template}" "${entry}" @ONLY)
    file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${entry}")
endfunction()
