// Saved form data: whatever the bytes, parsing ends in a tree or an error, and what the writer
// writes of a parsed tree parses again and writes the same text.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/base/errors.h"
#include "platform/formdata/formdata.h"
#include "platform/gfx/picture.h"

namespace {

// A 2 x 1 24-bit BMP, named "a.bmp" in the inputs; any other file is missing.
std::vector<uint8_t> TinyBmp() {
  kv::PixelBuffer px(2, 1);
  px.Set(1, 0, kv::Rgb(1, 2, 3));
  return kv::EncodeBmp24(px);
}

std::string Write(const kv::FormObject& root, std::map<std::wstring, std::vector<uint8_t>>& files) {
  return kv::WriteFormData(root, [&](const std::wstring& suggested, const std::vector<uint8_t>& bytes) {
    const std::wstring name = L"f" + std::to_wstring(files.size()) + L".bmp";
    files[name] = bytes;
    return name;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> tiny = TinyBmp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  kv::FormObject first;
  try {
    first = kv::ParseFormData(text, [](const std::wstring& name) {
      if (name == L"a.bmp") return tiny;
      kv::Raise(kv::kErrFileNotFound);
    });
  } catch (const kv::RuntimeError&) {
    return 0;
  }
  std::map<std::wstring, std::vector<uint8_t>> files1, files2;
  const std::string written = Write(first, files1);
  kv::FormObject second;
  try {
    second = kv::ParseFormData(written, [&](const std::wstring& name) {
      auto it = files1.find(name);
      if (it == files1.end()) kv::Raise(kv::kErrFileNotFound);
      return it->second;
    });
  } catch (const kv::RuntimeError&) {
    std::abort();  // what the writer wrote must read back
  }
  if (Write(second, files2) != written) std::abort();
  return 0;
}
