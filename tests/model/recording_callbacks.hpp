#ifndef VELK_TESTS_MODEL_RECORDING_CALLBACKS_HPP
#define VELK_TESTS_MODEL_RECORDING_CALLBACKS_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace velk_test {

// Keeps every line it is given; a blank line is recorded as "<blank>".
class recording_writer : public velk::callbacks::writer {
 public:
  std::vector<std::string> lines;
  void operator()() override { lines.emplace_back("<blank>"); }
  void operator()(const std::string& message) override {
    lines.push_back(message);
  }
};

// Keeps the info messages, recording which overload received each.
class recording_logger : public velk::callbacks::logger {
 public:
  std::vector<std::string> info_messages;
  std::vector<bool> from_stream;
  void info(const std::string& message) override {
    info_messages.push_back(message);
    from_stream.push_back(false);
  }
  void info(const std::stringstream& message) override {
    info_messages.push_back(message.str());
    from_stream.push_back(true);
  }
};

class counting_interrupt : public velk::callbacks::interrupt {
 public:
  int calls = 0;
  void operator()() override { ++calls; }
};

}  // namespace velk_test

#endif
