# The picture decoder is the distribution's stb_image.h with bounds checks added to its JPEG bit
# reader. Corrupt JPEG data can make the reader take more bits than it holds; the count of bits
# held then goes negative and the next refill shifts by more than 32 (undefined behaviour, seen
# by UBSan on fuzzed input). Each place that takes bits first checks that they are there, and a
# scan that runs out reads as zeros or fails as corrupt, which is what a later stb_image does.
# The checked copy is written into the build tree; a header that already has them is used as it is.
set(_stb_source "${KV_STB_INCLUDE}/stb_image.h")
set(_stb_out "${CMAKE_BINARY_DIR}/stb/stb_image.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_stb_source}" "${CMAKE_CURRENT_LIST_FILE}")
file(READ "${_stb_source}" _stb)

function(_stb_patch before after)
  string(FIND "${_stb}" "${before}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${_stb_source}: cannot add the JPEG bit checks; the text to change is not there:\n${before}")
  endif()
  string(REPLACE "${before}" "${after}" patched "${_stb}")
  set(_stb "${patched}" PARENT_SCOPE)
endfunction()

string(FIND "${_stb}" "ran out of bits" _stb_checked)
if(_stb_checked EQUAL -1)
  # Taking n bits: extend_receive and get_bits.
  _stb_patch("   if (j->code_bits < n) stbi__grow_buffer_unsafe(j);\n"
             "   if (j->code_bits < n) stbi__grow_buffer_unsafe(j);\n   if (j->code_bits < n) return 0; // ran out of bits\n")
  # Taking one bit.
  _stb_patch("   if (j->code_bits < 1) stbi__grow_buffer_unsafe(j);\n"
             "   if (j->code_bits < 1) stbi__grow_buffer_unsafe(j);\n   if (j->code_bits < 1) return 0; // ran out of bits\n")
  # A code that matches no Huffman code: its 16 bits may not all be there.
  _stb_patch("      // error! code not found\n      j->code_bits -= 16;\n"
             "      // error! code not found\n      j->code_bits = j->code_bits > 16 ? j->code_bits - 16 : 0; // ran out of bits\n")
  # The fast AC paths of baseline and progressive blocks.
  foreach(indent "         " "            ")
    _stb_patch("${indent}s = r & 15; // combined length\n${indent}j->code_buffer <<= s;\n"
               "${indent}s = r & 15; // combined length\n${indent}if (s > j->code_bits) return stbi__err(\"bad huffman code\",\"Corrupt JPEG\"); // ran out of bits\n${indent}j->code_buffer <<= s;\n")
  endforeach()
endif()
# Written only when it changes, so a new configure does not rebuild the decoder.
file(WRITE "${_stb_out}.tmp" "${_stb}")
configure_file("${_stb_out}.tmp" "${_stb_out}" COPYONLY)
set(KV_STB_CHECKED_INCLUDE "${CMAKE_BINARY_DIR}/stb")
