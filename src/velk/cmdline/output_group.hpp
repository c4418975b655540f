#ifndef VELK_CMDLINE_OUTPUT_GROUP_HPP
#define VELK_CMDLINE_OUTPUT_GROUP_HPP

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace cmdvelk {

class held_file_buf;

// What a file holds, which decides the first write to it that is a result.
enum class output_kind {
  // A comment block written by the driver, the method's column names, then
  // rows, blocks and comment lines: every line after the column names is a
  // result, and so is a comment line before them.
  csv,
  // A JSON file of the method (metric, diagnostics): anything the method
  // writes is a result.
  json,
  // Written whole by the driver before the method runs (the configuration
  // file): never a result.
  record
};

// Every output file of one run, so that a run that fails before it has a
// result destroys nothing: no file is created or truncated until the
// method writes its first result into any of them, or until the run ends
// well (commit). Then each file that holds something is created and gets
// what it holds, and writes go on to the files as whole lines; a file that
// nothing was written to is created only once something is. The bytes of a
// group that never commits are dropped with its streams.
//
// Creates the streams and does not own them: they must be destroyed before
// the group. Not thread-safe, as the run writes from one thread.
class output_group {
 public:
  output_group() = default;
  output_group(const output_group&) = delete;
  output_group& operator=(const output_group&) = delete;

  // A stream for the named file, which is not created yet (once the group
  // has committed, it is created at its first write). It is a
  // std::ofstream only as an ostream: its own open, close and is_open do
  // not reach the file. sig_figs >= 0 sets the precision; -1 keeps six
  // significant digits.
  std::unique_ptr<std::ofstream> create(const std::string& name,
                                        output_kind kind, int sig_figs);

  // The driver has written its headers: from now on writes are tested for
  // results.
  void begin_results() { results_begun_ = true; }
  bool results_begun() const { return results_begun_; }

  // Creates every file that holds something and writes what it holds. Later
  // calls do nothing.
  void commit();
  bool committed() const { return committed_; }

 private:
  friend class held_file_buf;
  void leave(std::size_t index) { members_[index] = nullptr; }

  std::vector<held_file_buf*> members_;
  bool results_begun_ = false;
  bool committed_ = false;
};

}  // namespace cmdvelk

#endif
