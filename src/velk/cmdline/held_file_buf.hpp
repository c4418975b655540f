#ifndef VELK_CMDLINE_HELD_FILE_BUF_HPP
#define VELK_CMDLINE_HELD_FILE_BUF_HPP

#include <velk/cmdline/output_group.hpp>

#include <cstddef>
#include <fstream>
#include <memory>
#include <streambuf>
#include <string>

namespace cmdvelk {

// The stream buffer of one file of an output_group. Until the group
// commits it holds every byte in memory and touches no file. Once
// committed it writes whole lines only: each sync writes the complete lines
// pending with one write(2), so a row reaches the file in one write and a
// killed run leaves no part of a line; the bytes after the last line end
// wait for the next line end or for close(). When the pending bytes reach
// max_pending between syncs, their complete lines are written out too.
//
// What the group's commit writes depends on the kind: a CSV file that
// holds something is created with its complete lines, the configuration
// record is created whole, and a JSON file of the method waits for close()
// (its writer never flushes), so that it appears whole unless it outgrows
// max_pending. A file that nothing is written to is never created.
//
// Writes to a regular file hold back every blockable signal: a signal
// that ends the process while the kernel copies a write stops the copy at
// a page boundary of the file, inside a line. Only SIGKILL cannot be held
// back. A pipe, FIFO or terminal is written with signals let through, as
// such a write may wait for its reader for ever.
//
// A file that cannot be created, or a write that fails, fails the buffer
// for good: sync returns -1 (the stream sets badbit), later output is
// refused, and failure() names the file. Borrows the group, which must
// outlive it; owns the file descriptor.
class held_file_buf : public std::streambuf {
 public:
  static constexpr std::size_t max_pending = std::size_t(1) << 16;

  held_file_buf(output_group& group, std::size_t index, std::string name,
                output_kind kind);
  ~held_file_buf() override;
  held_file_buf(const held_file_buf&) = delete;
  held_file_buf& operator=(const held_file_buf&) = delete;

  // The group commits: the file gets what its kind lets out (above).
  void commit();

  // Ends the file: later output is refused. Once the group has committed
  // (at once, or when it does), writes every byte pending, an unended last
  // line included, and closes the file. False when the file is failed.
  bool close();

  // Whether the buffer stands for its file: from its making until close(),
  // and not once the file could not be created.
  bool is_open() const { return !closed_ && !cannot_create_; }

  // For a failed file, the line that names it in the run's error:
  //   Can't create output file, "<name>": <reason>
  //   Error writing output file "<name>": the file is incomplete.
  const std::string& failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  std::size_t pending() const {
    return static_cast<std::size_t>(pptr() - pbase());
  }
  void note_line_ends();
  bool write_lines();
  bool write_out(std::size_t count);
  bool write_all_and_close();
  bool make_room();
  void set_area(std::size_t used);
  bool open_file();
  void fail(std::string failure);

  output_group* group_;
  std::size_t index_;
  std::string name_;
  output_kind kind_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  // The pending bytes searched for line ends, and the end of the last line
  // among them (0 for none), so that every byte is searched once.
  std::size_t scanned_ = 0;
  std::size_t line_end_ = 0;
  int fd_ = -1;
  bool regular_ = false;
  bool committed_ = false;
  bool closed_ = false;
  bool failed_ = false;
  bool cannot_create_ = false;
  std::string failure_;
};

// An output file stream over a held_file_buf. It derives from
// std::ofstream so that the writers over output files take it. Its own
// is_open and close answer for the held file, and open cannot be called;
// the members of std::ofstream that it hides are not virtual, so they
// still act on the base's unused file buffer when reached through a
// std::ofstream.
class held_file_stream : public std::ofstream {
 public:
  held_file_stream(output_group& group, std::size_t index,
                   const std::string& name, output_kind kind)
      : buf_(group, index, name, kind) {
    std::basic_ios<char>::rdbuf(&buf_);
  }

  bool is_open() const { return buf_.is_open(); }

  // As std::ofstream::close: failbit when the file is failed.
  void close() {
    if (!buf_.close()) setstate(std::ios_base::failbit);
  }

  template <typename... Args>
  void open(Args&&...) = delete;

  held_file_buf& buffer() { return buf_; }

 private:
  held_file_buf buf_;
};

}  // namespace cmdvelk

#endif
