#ifndef VELK_CALLBACKS_UNIQUE_STREAM_WRITER_HPP
#define VELK_CALLBACKS_UNIQUE_STREAM_WRITER_HPP

#include <velk/callbacks/write_row.hpp>
#include <velk/callbacks/writer.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velk {
namespace callbacks {

// A writer that owns its output stream (or holds none, and then writes
// nothing). Text and blank lines start with the prefix; rows of names and
// values do not. Every line is flushed; blocks are not. The writer sets no
// precision: values come out as the stream's opener formatted it.
// Move-only; destruction closes the file. The owner of the stream may ask
// to hear of the first row of values or block (on_first_values), which is
// the first result in the file.
template <typename Stream, typename Deleter = std::default_delete<Stream>>
class unique_stream_writer : public writer {
 public:
  explicit unique_stream_writer(std::unique_ptr<Stream, Deleter>&& output,
                                const std::string& prefix = "")
      : output_stream(std::move(output)),
        comment_prefix(prefix) {}

  unique_stream_writer(unique_stream_writer&&) = default;
  unique_stream_writer& operator=(unique_stream_writer&&) = default;
  unique_stream_writer(const unique_stream_writer&) = delete;
  unique_stream_writer& operator=(const unique_stream_writer&) = delete;

  void operator()(const std::vector<std::string>& names) override {
    write_vector(names);
  }

  void operator()(const std::vector<double>& state) override {
    write_vector(state);
  }

  void operator()() override {
    if (!output_stream) return;
    *output_stream << comment_prefix << '\n';
    output_stream->flush();
  }

  void operator()(const std::string& message) override {
    if (!output_stream) return;
    *output_stream << comment_prefix << message << '\n';
    output_stream->flush();
  }

  // One output line per input column, its values separated by ", ", each
  // written straight from the column. Not flushed: a block is many lines
  // written at once.
  void operator()(
      const Eigen::Ref<Eigen::Matrix<double, -1, -1>, 0, Eigen::OuterStride<>>&
          values) override {
    if (!output_stream || values.size() == 0) return;
    first_values();
    for (Eigen::Index j = 0; j < values.cols(); ++j)
      internal::write_line(*output_stream, values.col(j).data(),
                           static_cast<std::size_t>(values.rows()), ", ");
  }

  // `hook` is called once, just before the first row of values or block
  // with any value reaches the stream.
  void on_first_values(std::function<void()> hook) {
    first_values_hook = std::move(hook);
  }

  // One row of names or values joined by ",", without the prefix.
  template <typename T>
  void write_vector(const std::vector<T>& row) {
    if (!output_stream || row.empty()) return;
    if (std::is_arithmetic<T>::value) first_values();
    internal::write_row(*output_stream, row);
  }

  // The owned stream, null for a writer without one, for output that is
  // neither a text line nor a row, such as a table a caller formats itself.
  // Its failures are seen by failed() like the writer's own.
  Stream* get_stream() { return output_stream.get(); }

  // Whether a write to the owned stream has failed at any point since it
  // was opened (a full disk, a file that never opened). The stream is
  // flushed first, so output of a block still in its buffer is tested too.
  // The failure state of a stream is sticky, and only this writer reaches
  // the stream. A writer without a stream never fails.
  bool failed() const {
    if (!output_stream) return false;
    output_stream->flush();
    return output_stream->fail();
  }

 private:
  void first_values() {
    if (!first_values_hook) return;
    std::function<void()> hook;
    hook.swap(first_values_hook);
    hook();
  }

  std::unique_ptr<Stream, Deleter> output_stream;
  std::string comment_prefix;
  std::function<void()> first_values_hook;
};

extern template class unique_stream_writer<std::ofstream>;

}  // namespace callbacks
}  // namespace velk

#endif
