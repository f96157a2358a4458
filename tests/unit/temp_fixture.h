#pragma once
// A folder of the host's own for one test, named after it and empty at its start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kv::testing {

inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name();
  for (char& c : name)
    if (c == '/') c = '-';  // parameterised tests
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / (prefix + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace kv::testing
