# A coroutine task that is started and dropped can outlive what it uses, so every task has an
# owner or goes through QCoro's callback form. The build checks it: it compiles against a copy
# of QCoro's headers in which the task type is [[nodiscard]], so that a dropped task is a
# warning at the call (an error with OVERBROW_WERROR). The copy lives in the build folder and
# is made again whenever QCoro's own header changes.
function(overbrow_check_dropped_tasks)
    get_target_property(dirs QCoro6::Core INTERFACE_INCLUDE_DIRECTORIES)
    set(root "")
    foreach(dir ${dirs})
        if(EXISTS "${dir}/qcoro/qcorotask.h" AND EXISTS "${dir}/QCoro")
            set(root "${dir}")
            break()
        endif()
    endforeach()
    if(root STREQUAL "")
        message(FATAL_ERROR "QCoro's headers were not found for the dropped-task check")
    endif()
    set(copy "${CMAKE_BINARY_DIR}/qcoro-checked")
    file(REMOVE_RECURSE "${copy}")
    file(COPY "${root}/qcoro" "${root}/QCoro" DESTINATION "${copy}")
    file(READ "${root}/qcoro/qcorotask.h" header)
    string(REPLACE "\nclass Task {" "\nclass [[nodiscard]] Task {" marked "${header}")
    if(marked STREQUAL header)
        message(FATAL_ERROR "QCoro's task header has changed; the dropped-task check cannot "
                            "mark the task type")
    endif()
    file(WRITE "${copy}/qcoro/qcorotask.h" "${marked}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${root}/qcoro/qcorotask.h")
    # Ahead of QCoro's own folders, for the application and its tests.
    include_directories(BEFORE SYSTEM "${copy}" "${copy}/qcoro" "${copy}/QCoro")
endfunction()
