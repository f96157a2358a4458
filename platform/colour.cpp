/*
 * Resolves system colours through the backend; any colour keeps only its low 24 bits.
 */
#include "platform/colour.h"

#include "platform/backend.h"

namespace kv {

Colour ResolveColour(Colour c) {
  if (IsSystemColour(c)) return backend::SystemColour(static_cast<int>(c & 0xFF)) & 0xFFFFFF;
  return c & 0xFFFFFF;
}

}  // namespace kv
