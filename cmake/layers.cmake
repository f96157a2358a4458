# Link lines point down the layers only. Each library names the libraries it may link; a link to
# any other kv_ library (a wrong-way or sideways one) stops the configure.
set(KV_LAYERS
  "kv_gfx:"
  "kv_formdata:kv_gfx"
  "kv_os:kv_gfx"
  "kv_runtime:kv_os kv_formdata kv_gfx"
  "kv_platform:kv_runtime"
  "kv_skin:kv_os kv_gfx")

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
