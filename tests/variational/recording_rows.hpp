#ifndef VELK_TESTS_VARIATIONAL_RECORDING_ROWS_HPP
#define VELK_TESTS_VARIATIONAL_RECORDING_ROWS_HPP

#include <velk/callbacks/writer.hpp>

#include <string>
#include <vector>

namespace velk_test {

// Keeps the rows of numbers and the text lines it is given.
class recording_rows : public velk::callbacks::writer {
 public:
  std::vector<std::vector<double>> rows;
  std::vector<std::string> lines;
  void operator()(const std::vector<double>& row) override {
    rows.push_back(row);
  }
  void operator()(const std::string& line) override { lines.push_back(line); }
};

}  // namespace velk_test

#endif
