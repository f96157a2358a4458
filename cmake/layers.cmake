# Link lines point down the layers only. Each library names the libraries it may link; a link to
# any other kv_ library (a wrong-way or sideways one) stops the configure. Every module is listed:
# a new one is checked once it is added here (kv_check_layers runs after the last module).
set(KV_LAYERS
  "kv_base:"
  "kv_gfx:kv_base"
  "kv_formdata:kv_gfx"
  "kv_os:kv_gfx"
  "kv_runtime:kv_os kv_formdata kv_gfx"
  "kv_platform:kv_runtime"
  "kv_skin:kv_os kv_gfx"
  "kv_button:kv_skin kv_platform"
  "kv_stylepage:kv_button kv_skin kv_platform"
  "kv_protect:kv_os kv_gfx"
  "kv_app:kv_button kv_skin kv_protect kv_platform"
  "kv_cli:kv_protect kv_platform kv_json"
  "kv_designer:kv_stylepage kv_button kv_skin kv_platform")
# The programs exist in the Windows builds only; each links its own module.
if(WIN32)
  list(APPEND KV_LAYERS "Kelvane:kv_app" "kelvane-cli:kv_cli" "KelvaneDesigner:kv_designer")
endif()

function(kv_check_layers)
  foreach(entry IN LISTS KV_LAYERS)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 target)
    list(LENGTH parts n)
    set(allowed "")
    if(n GREATER 1)
      list(GET parts 1 allowed)
      separate_arguments(allowed)
    endif()
    if(NOT TARGET ${target})
      message(FATAL_ERROR "layers: ${target} is not a target")
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS links ilinks)
      if(lib MATCHES "^kv_" AND NOT lib IN_LIST allowed)
        if(NOT allowed)
          set(allowed "no other kv_ library")
        endif()
        message(FATAL_ERROR "layers: ${target} links ${lib}; it may link only: ${allowed}")
      endif()
    endforeach()
  endforeach()
endfunction()
