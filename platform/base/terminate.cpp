// The Windows programs' handler for an exception nothing caught. It replaces libstdc++'s verbose
// handler, which names the exception's type through the C++ demangler: on i686, whose unwind
// tables keep every function of an object they describe, that demangler alone is 47 KB of each
// program. The report differs only in leaving the type's name out; the program still aborts.
// Linked into the programs themselves (cmake/size.cmake), never into a library: an archive member
// would come too late to stand in for the library's handler.
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  if (std::exception_ptr error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "terminate called after throwing an exception\n  what():  %s\n", e.what());
    } catch (...) {
      std::fputs("terminate called after throwing an exception\n", stderr);
    }
  } else {
    std::fputs("terminate called without an active exception\n", stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx
