# nlohmann/json is headers only: a cross build takes Debian's headers through a folder that holds them
# alone, so that no other host header reaches the target's compiler.
set(json_root ${CMAKE_BINARY_DIR}/third_party/json)
if(NOT EXISTS ${json_root}/nlohmann)
    file(MAKE_DIRECTORY ${json_root})
    file(CREATE_LINK /usr/include/nlohmann ${json_root}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${json_root})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
