// kelvane-cli scan-drive --json on a stick walked to its deepest folder: each finding's own name,
// and its path from the root for a script to act on.
#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "stick_fixture.h"

namespace kv {
namespace {

using testing::kHiddenSystem;
using testing::Result;
using testing::RunCli;
using StickJson = testing::StickFixture;

TEST_F(StickJson, GivesEachFindingsPathAndItsOwnName) {
  Folder(L"Photos\\2024");
  Put(L"Photos\\2024\\x.txt", "x", kHiddenSystem);
  Put(L"top.txt", "x", kHiddenSystem);
  const Result r = RunCli({L"scan-drive", L"E:", L"--json"});
  EXPECT_TRUE(r.Says(L"\"name\":\"x.txt\"")) << ToUtf8(r.out);
  EXPECT_TRUE(r.Says(L"\"path\":\"Photos\\\\2024\\\\x.txt\"")) << ToUtf8(r.out);
  EXPECT_TRUE(r.Says(L"\"name\":\"top.txt\""));
  EXPECT_TRUE(r.Says(L"\"path\":\"top.txt\""));
}

}  // namespace
}  // namespace kv
