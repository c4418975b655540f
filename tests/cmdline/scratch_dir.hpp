#ifndef VELK_TESTS_CMDLINE_SCRATCH_DIR_HPP
#define VELK_TESTS_CMDLINE_SCRATCH_DIR_HPP

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velk_test {

// A fresh directory, unique to the running test and process, made the
// working directory for the test's length, so that file names in a test
// read as a user would type them. The previous working directory is
// restored and the directory removed at the end.
class scratch_dir {
 public:
  scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::stringstream leaf;
    leaf << "velk_" << info->test_suite_name() << "_" << info->name() << "_"
         << ::getpid();
    std::string name = leaf.str();
    // Parameterised tests have a '/' in their names.
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::path(::testing::TempDir()) / name;
    previous_ = std::filesystem::current_path();
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~scratch_dir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `content` to `name`, relative to the directory.
  static void write(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }

  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace velk_test

#endif
