#ifndef VELK_TESTS_CALLBACKS_TEMP_FILE_HPP
#define VELK_TESTS_CALLBACKS_TEMP_FILE_HPP

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace velk_test {

// A file path unique to the running test and process, removed at the end.
class temp_file {
 public:
  temp_file() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::stringstream name;
    name << ::testing::TempDir() << "velk_" << info->test_suite_name() << "_"
         << info->name() << "_" << ::getpid() << "_" << counter()++ << ".txt";
    path_ = name.str();
  }
  ~temp_file() { std::remove(path_.c_str()); }
  temp_file(const temp_file&) = delete;
  temp_file& operator=(const temp_file&) = delete;

  const std::string& path() const { return path_; }

  // The whole content as it is on disk now.
  std::string content() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::string path_;
};

}  // namespace velk_test

#endif
