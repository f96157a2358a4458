set(KV_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
# SSE arithmetic as on x86_64, not x87's wider registers: both builds round alike.
set(CMAKE_CXX_FLAGS_INIT "-mfpmath=sse -msse2")
