/*
 * Records the rows that come through the writer interface, in the order of the calls, so that a
 * test can compare them as strings and numbers instead of parsing text.
 */
#ifndef VELK_TESTS_SERVICES_ROW_WRITER_HPP
#define VELK_TESTS_SERVICES_ROW_WRITER_HPP

#include <velk/callbacks/writer.hpp>

#include <string>
#include <vector>

namespace velk_test {

// Keeps header rows and value rows; counts the text and blank lines.
class row_writer : public velk::callbacks::writer {
 public:
  std::vector<std::vector<std::string>> headers;
  std::vector<std::vector<double>> rows;
  int other_calls = 0;
  void operator()(const std::vector<std::string>& names) override {
    // The row is copied, so the caller may reuse its vector.
    headers.push_back(names);
  }
  void operator()(const std::vector<double>& values) override {
    rows.push_back(values);
  }
  void operator()() override { ++other_calls; }
  void operator()(const std::string&) override { ++other_calls; }
  using velk::callbacks::writer::operator();
};

}  // namespace velk_test

#endif
