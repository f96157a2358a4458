#pragma once
// An owner for a handle of any kind: it gives the handle back in its destructor or reset(), on
// every path. Movable, never copied. Traits name the handle type, its empty value and how it goes.
#include <utility>

namespace kv {

template <class Traits>
class Unique {
 public:
  using Handle = typename Traits::Handle;
  Unique() = default;
  explicit Unique(Handle h) : h_(h) {}
  ~Unique() { reset(); }
  Unique(Unique&& o) noexcept : h_(o.release()) {}
  Unique& operator=(Unique&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::None(); }
  Handle release() { return std::exchange(h_, Traits::None()); }
  void reset(Handle h = Traits::None()) {
    const Handle old = std::exchange(h_, h);
    if (old != Traits::None()) Traits::Close(old);
  }

 private:
  Handle h_ = Traits::None();
};

}  // namespace kv
