# The JSON reader for a cross build: simdjson's single-file source from Debian's source package
# (scripts/setup-windows-simdjson unpacks it), compiled for the target like the program's own code.
set(SAVO_VODARIZ_SIMDJSON_SOURCE "" CACHE PATH "Folder holding simdjson.cpp and simdjson.h")
if(NOT EXISTS "${SAVO_VODARIZ_SIMDJSON_SOURCE}/simdjson.cpp")
    message(FATAL_ERROR "SAVO_VODARIZ_SIMDJSON_SOURCE must name the folder of simdjson.cpp "
                        "(scripts/setup-windows-simdjson prints it).")
endif()
add_library(simdjson STATIC ${SAVO_VODARIZ_SIMDJSON_SOURCE}/simdjson.cpp)
target_include_directories(simdjson SYSTEM PUBLIC ${SAVO_VODARIZ_SIMDJSON_SOURCE})
# The library's own code is not ours to warn about.
target_compile_options(simdjson PRIVATE -w)
add_library(simdjson::simdjson ALIAS simdjson)
