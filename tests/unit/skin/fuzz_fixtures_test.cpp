// Inputs the fuzzers once crashed on, by reader (file name prefix). A name with "invalid" in it
// must also be refused with an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/formdata/formdata.h"
#include "platform/os/headless/headless.h"
#include "platform/gfx/picture.h"
#include "skin/themefile.h"
#include "skin/waitbusy.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Each fixture goes to the reader its name prefix picks; a name matching no prefix fails and is
// not counted.
TEST(FuzzFixtures, EveryFixtureLoadsWithoutCrashing) {
  const fs::path dir = fs::path(KV_FIXTURE_DIR) / "fuzz";
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Names without "invalid" may load or fail; for them the test only requires that the reader
    // returns or raises without crashing.
    const bool mustFail = name.find("invalid") != std::string::npos;
    bool failed = false;
    // rfind from position 0 can only match at the start, so this is a prefix test.
    if (name.rfind("picture_", 0) == 0) {
      try {
        Picture::Load(bytes.data(), bytes.size());
      } catch (const RuntimeError&) {
        failed = true;
      }
    } else if (name.rfind("themefile_", 0) == 0) {
      headless::Reset();
      failed = LoadThemeBytes(bytes.data(), bytes.size()).failure.has_value();
      // A theme load must leave GeneralBusy clear, whether it succeeded or failed.
      EXPECT_FALSE(GeneralBusy);
    } else if (name.rfind("formdata_", 0) == 0) {
      // Any file the form data refers to raises file-not-found, and the saver keeps the name, so
      // the output depends only on the text.
      const FileLoader none = [](const std::wstring&) -> std::vector<uint8_t> { Raise(kErrFileNotFound); };
      const FileSaver keepName = [](const std::wstring& n, const std::vector<uint8_t>&) { return n; };
      FormObject tree;
      try {
        tree = ParseFormData(std::string(bytes.begin(), bytes.end()), none);
      } catch (const RuntimeError&) {
        failed = true;
      }
      // Only text that parsed goes on to the round trip.
      if (!failed) {
        // What the writer makes of it reads back and writes the same text.
        const std::string written = WriteFormData(tree, keepName);
        try {
          EXPECT_EQ(WriteFormData(ParseFormData(written, none), keepName), written);
        } catch (const RuntimeError& e) {
          ADD_FAILURE() << "the written form data does not read back: " << e.what();
        }
      }
    } else {
      ADD_FAILURE() << "no reader for this name";
      continue;
    }
    // Only fixtures that reached a reader are counted.
    ++seen;
    if (mustFail) {
      EXPECT_TRUE(failed);
    }
  }
  // An empty or misnamed fixture directory would otherwise pass with no checks run.
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace kv
