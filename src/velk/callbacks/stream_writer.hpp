#ifndef VELK_CALLBACKS_STREAM_WRITER_HPP
#define VELK_CALLBACKS_STREAM_WRITER_HPP

#include <velk/callbacks/writer.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace velk {
namespace callbacks {

// A writer over a borrowed stream; never closes it. Text and blank lines
// start with the prefix, rows of names and values do not. Every line is
// flushed. Blocks of values are discarded. The writer sets no precision:
// values come out as the stream's owner formatted it.
class stream_writer : public writer {
 public:
  explicit stream_writer(std::ostream& output,
                         const std::string& prefix = "");

  void operator()(const std::vector<std::string>& names) override;
  void operator()(const std::vector<double>& state) override;
  void operator()() override;
  void operator()(const std::string& message) override;
  using writer::operator();

 private:
  std::ostream& output_stream;
  std::string comment_prefix;
};

}  // namespace callbacks
}  // namespace velk

#endif
