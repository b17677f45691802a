# The receipts' QR codes for a cross build: libqrencode's C files from Debian's qrencode source package
# (scripts/setup-windows-qrencode unpacks them), compiled for the target as upstream's CMake build
# compiles them, without the command-line tool. A library of its own, qrencode.dll beside the
# program, as its licence (LGPL 2.1) asks of a library a program ships: a user can replace it.
set(SAVO_VODARIZ_QRENCODE_SOURCE "" CACHE PATH "Folder holding libqrencode's C files and qrencode.h")
if(NOT EXISTS "${SAVO_VODARIZ_QRENCODE_SOURCE}/qrencode.c")
    message(FATAL_ERROR "SAVO_VODARIZ_QRENCODE_SOURCE must name the folder of qrencode.c "
                        "(scripts/setup-windows-qrencode prints it).")
endif()
set(qrencode_files bitstream mask mmask mqrspec qrencode qrinput qrspec rsecc split)
list(TRANSFORM qrencode_files PREPEND "${SAVO_VODARIZ_QRENCODE_SOURCE}/")
list(TRANSFORM qrencode_files APPEND ".c")
add_library(qrencode SHARED ${qrencode_files})
# "qrencode.dll" (and its import library), with every function exported as upstream's build does.
set_target_properties(qrencode PROPERTIES PREFIX "" IMPORT_PREFIX "" C_VISIBILITY_PRESET default
                                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# Without its symbol table, as the other libraries laid out beside the program.
add_custom_command(TARGET qrencode POST_BUILD COMMAND ${CMAKE_STRIP} --strip-unneeded $<TARGET_FILE:qrencode>)
target_include_directories(qrencode SYSTEM PUBLIC ${SAVO_VODARIZ_QRENCODE_SOURCE})
# Upstream's definitions for a release build. No thread library: the program encodes from its one
# GUI thread.
target_compile_definitions(qrencode PRIVATE STATIC_IN_RELEASE=static HAVE_STRDUP=1 MAJOR_VERSION=4 MINOR_VERSION=1
                                            MICRO_VERSION=1 VERSION="4.1.1")
# The library's own code is not ours to warn about.
target_compile_options(qrencode PRIVATE -w)
add_library(qrencode::qrencode ALIAS qrencode)
