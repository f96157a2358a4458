# The Windows programs are single files with libstdc++ linked in; what keeps them small.
# Sections nothing refers to are left out: most of libuuid's GUIDs, 45 KB a program.
# (-ffunction-sections would add nothing: each function's unwind record keeps it.)
add_link_options(-Wl,--gc-sections)
# -O2, not -O3: -O3's unrolled and inlined copies took 220 KB of Kelvane.exe, and the start is no
# faster for them (bench/wine/starttime.py). Replaced here, so an older build folder's cached
# flags change too.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

# Code whose time goes to the file system and the registry, or that writes the console's texts, is
# built for size: -O2 made it twice as large, for nothing anyone would see.
# (-flto would make the programs about as small, but slows each link and meets an internal compiler
# error of GCC 12 where -Os and -O2 code are linked together.)
function(kv_optimize_for_size target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Os>)
endfunction()

# On i686 an object linked in stays whole: its unwind table (.eh_frame, kept as a block) names every
# function in it. What one call pulls in is what counts there (a link map: -Wl,-Map,cli.map).
# Called once every module exists. The OS layer's time goes to Windows and the base layer's to
# short texts: both built for size (kelvane-cli x86 40 KB smaller, the others a little).
# The programs bring their own terminate handler (platform/base/terminate.cpp): libstdc++'s names
# the exception's type through its demangler, 47 KB of each i686 program.
function(kv_size_programs)
  kv_optimize_for_size(kv_os)
  kv_optimize_for_size(kv_base)
  foreach(program IN LISTS ARGN)
    target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/platform/base/terminate.cpp)
  endforeach()
endfunction()
