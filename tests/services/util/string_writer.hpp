#ifndef VELK_TESTS_SERVICES_UTIL_STRING_WRITER_HPP
#define VELK_TESTS_SERVICES_UTIL_STRING_WRITER_HPP

#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <velk/callbacks/unique_stream_writer.hpp>

namespace velk_test {

// A file writer as the driver makes one (comment prefix "# ", the given
// precision, -1 for the stream's default), over a string stream whose text
// the test reads back.
class string_writer {
 public:
  explicit string_writer(int sig_figs = -1) {
    auto stream = std::make_unique<std::stringstream>();
    if (sig_figs >= 0) stream->precision(sig_figs);
    text_ = stream.get();
    writer_ = std::make_unique<
        velk::callbacks::unique_stream_writer<std::stringstream>>(
        std::move(stream), "# ");
  }

  velk::callbacks::unique_stream_writer<std::stringstream>& writer() {
    return *writer_;
  }
  operator velk::callbacks::writer&() { return *writer_; }

  std::string text() const { return text_->str(); }

  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream in(text_->str());
    std::string line;
    while (std::getline(in, line)) result.push_back(line);
    return result;
  }

 private:
  std::stringstream* text_;
  std::unique_ptr<velk::callbacks::unique_stream_writer<std::stringstream>>
      writer_;
};

}  // namespace velk_test

#endif
