# Cross-compiles the whole Windows program for 64-bit Windows with mingw-w64's posix-thread compilers,
# the ones Qt for Windows was built with (scripts/setup-windows), against that Qt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${MINGW_PREFIX}-dlltool CACHE FILEPATH "mingw-w64 dlltool")

# Qt for Windows lives in the cache folder that scripts/setup-windows printed.
set(SAVO_VODARIZ_WINDOWS_QT "" CACHE PATH "Qt for Windows (x86_64-w64-mingw32), from scripts/setup-windows")
set(CMAKE_FIND_ROOT_PATH ${SAVO_VODARIZ_WINDOWS_QT} /usr/${MINGW_PREFIX})
set(CMAKE_PREFIX_PATH ${SAVO_VODARIZ_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt's own tools (moc, rcc, uic) are the host's.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
set(SAVO_VODARIZ_WINDOWS_PROGRAM ON CACHE BOOL "Build the whole Windows program with Qt for Windows")
