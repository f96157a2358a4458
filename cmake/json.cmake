# nlohmann/json, header only, from the distribution. The mingw toolchains do not search the host's
# /usr/include, and adding all of it would put glibc's headers before mingw's, so the nlohmann
# folder alone is linked into the build tree and that is what kv_json adds.
find_path(KV_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(_json_dir "${CMAKE_BINARY_DIR}/json-include")
file(MAKE_DIRECTORY "${_json_dir}")
file(CREATE_LINK "${KV_JSON_INCLUDE}/nlohmann" "${_json_dir}/nlohmann" SYMBOLIC)
add_library(kv_json INTERFACE)
target_include_directories(kv_json SYSTEM INTERFACE "${_json_dir}")
