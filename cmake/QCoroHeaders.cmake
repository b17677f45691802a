# The program uses QCoro's header-only part alone (QCoro::Task, qCoro on a signal): Debian's
# qcoro-qt6-dev headers serve every build, the cross-built Windows one included.
find_path(QCORO_INCLUDE_DIR qcoro/qcorotask.h
    PATHS /usr/include/qcoro6 PATH_SUFFIXES qcoro6
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(qcoro_headers INTERFACE)
target_include_directories(qcoro_headers SYSTEM INTERFACE ${QCORO_INCLUDE_DIR} ${QCORO_INCLUDE_DIR}/qcoro)
target_link_libraries(qcoro_headers INTERFACE Qt6::Core)
