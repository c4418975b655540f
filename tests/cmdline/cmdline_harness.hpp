#ifndef VELK_TESTS_CMDLINE_CMDLINE_HARNESS_HPP
#define VELK_TESTS_CMDLINE_CMDLINE_HARNESS_HPP

#include <velk/callbacks/stream_writer.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/cmdline/argument_parser.hpp>
#include <velk/cmdline/argument_tree.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velk_test {

// What one parse wrote and returned.
struct parse_outcome {
  int code;
  std::string info;
  std::string err;
  bool help_flag;
};

// A freshly built argument tree with its parser; the words are parsed as
// the command line of a program called "korvex".
class parsed_tree {
 public:
  parse_outcome parse(const std::vector<std::string>& words) {
    std::vector<const char*> argv{"korvex"};
    for (const std::string& word : words)
      argv.push_back(word.c_str());
    std::ostringstream info;
    std::ostringstream err;
    velk::callbacks::stream_writer info_writer(info);
    velk::callbacks::stream_writer err_writer(err);
    const int code = parser.parse_args(static_cast<int>(argv.size()),
                                       argv.data(), info_writer, err_writer);
    return {code, info.str(), err.str(), parser.help_flag()};
  }

  // The parsed tree as the driver echoes it.
  std::string printed() {
    std::ostringstream out;
    velk::callbacks::stream_writer writer(out);
    parser.print(writer);
    return out.str();
  }

  cmdvelk::argument_tree tree;
  cmdvelk::argument_parser parser{tree.arguments()};
};

// Records every structured-writer call as one line of text.
class recording_structured_writer : public velk::callbacks::structured_writer {
 public:
  std::vector<std::string> events;
  void begin_record() override { events.push_back("begin"); }
  void begin_record(const std::string& key) override {
    events.push_back("begin " + key);
  }
  void end_record() override { events.push_back("end"); }
  void write(const std::string& key, const std::string& value) override {
    events.push_back("string " + key + " " + value);
  }
  void write(const std::string& key, bool value) override {
    events.push_back("bool " + key + (value ? " true" : " false"));
  }
  void write(const std::string& key, int value) override {
    events.push_back("int " + key + " " + std::to_string(value));
  }
  void write(const std::string& key, long long value) override {
    events.push_back("long long " + key + " " + std::to_string(value));
  }
  void write(const std::string& key, unsigned int value) override {
    events.push_back("unsigned " + key + " " + std::to_string(value));
  }
  void write(const std::string& key, double value) override {
    std::ostringstream text;
    text.precision(17);
    text << value;
    events.push_back("double " + key + " " + text.str());
  }
  using velk::callbacks::structured_writer::write;
};

// Compares a text with tests/cmdline/golden/<name>. With VELK_UPDATE_GOLDEN
// set in the environment the file is rewritten instead; review the diff.
inline void expect_golden(const std::string& name, const std::string& text) {
  const std::string path =
      std::string(KORVEX_SOURCE_DIR) + "/tests/cmdline/golden/" + name;
  if (std::getenv("VELK_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden file " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), text) << "differs from " << path;
}

}  // namespace velk_test

#endif
