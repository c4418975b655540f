#ifndef VELK_CMDLINE_OUTPUT_GROUP_HPP
#define VELK_CMDLINE_OUTPUT_GROUP_HPP

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace cmdvelk {

class held_file_buf;
class held_file_stream;

// What a file holds, which decides what the group's commit writes of it.
enum class output_kind {
  // A comment block written by the driver, the method's column names, then
  // rows, blocks and comment lines.
  csv,
  // A JSON file of the method (metric, diagnostics), whole only once the
  // method is done with it.
  json,
  // Written whole by the driver before the method runs (the configuration
  // file).
  record
};

// Every output file of one run, so that a run that fails before it has a
// result destroys nothing: no file is created or truncated until the group
// commits, which the run's first result does (a row of values or a block
// in a CSV file, which the writers of the driver report, a finished
// gradient test) or the run's successful end. Nothing else commits: not a
// comment line, not a JSON diagnostic. From then on each file is created
// once its kind lets its bytes out (held_file_buf) and written in whole
// lines; a file that nothing is written to is never created. The bytes of
// a group that never commits are dropped with its streams.
//
// Creates the streams and does not own them: they must be destroyed before
// the group. Not thread-safe, as the run writes from one thread.
class output_group {
 public:
  output_group() = default;
  output_group(const output_group&) = delete;
  output_group& operator=(const output_group&) = delete;

  // A stream for the named file, which is not created yet: it is once the
  // group has committed and the file's kind lets its first bytes out.
  // sig_figs >= 0 sets the precision; -1 keeps six significant digits.
  std::unique_ptr<held_file_stream> create(const std::string& name,
                                           output_kind kind, int sig_figs);

  // The run has its first result: each file lets out what its kind allows.
  // Later calls do nothing.
  void commit();
  bool committed() const { return committed_; }

  // Closes every file (held_file_buf::close): a committed group writes
  // the bytes still pending. Returns, in the order the files were made,
  // the line that names each failed file.
  std::vector<std::string> close();

 private:
  friend class held_file_buf;
  void leave(std::size_t index) { members_[index] = nullptr; }

  std::vector<held_file_buf*> members_;
  bool committed_ = false;
};

}  // namespace cmdvelk

#endif
