#ifndef VELK_CMDLINE_HELD_FILE_BUF_HPP
#define VELK_CMDLINE_HELD_FILE_BUF_HPP

#include <velk/cmdline/output_group.hpp>

#include <cstddef>
#include <fstream>
#include <streambuf>
#include <string>

namespace cmdvelk {

// The stream buffer of one file of an output_group. Until the group
// commits it holds every byte in memory and touches no file, and it tells
// the group when a result is written. Once committed it writes whole lines
// only: each sync writes the complete lines pending with one write(2), so
// a row reaches the file in one write and a killed run leaves no part of a
// line (a terminating signal waits for the end of a write; only SIGKILL
// landing inside one can cut it); the bytes after the last line end wait
// for the next line end or the close. Pending bytes beyond max_pending
// are written out, as complete lines, without waiting for a sync. The
// group's commit creates a CSV file at once with the lines it holds, and
// the configuration record whole; a JSON file of the method, whose writer
// flushes only at the run's end, is created at its first write, so that
// it appears whole unless it outgrows max_pending.
//
// A file that cannot be created, or a write that fails, fails the buffer
// for good: sync returns -1 (the stream sets badbit), and later output is
// refused. Borrows the group, which must outlive it; owns the file
// descriptor, closed with the buffer after the last bytes are written.
class held_file_buf : public std::streambuf {
 public:
  static constexpr std::size_t max_pending = std::size_t(1) << 16;

  held_file_buf(output_group& group, std::size_t index, std::string name,
                output_kind kind);
  ~held_file_buf() override;
  held_file_buf(const held_file_buf&) = delete;
  held_file_buf& operator=(const held_file_buf&) = delete;

  // The group commits: a CSV file that holds something is created and gets
  // the complete lines held.
  void commit();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool append(const char* s, std::size_t n);
  void look_for_result(const char* s, std::size_t n);
  bool is_result_line(char first);
  bool write_lines();
  bool write_out(std::size_t count);
  bool open_file();
  void fail();

  output_group* group_;
  std::size_t index_;
  std::string name_;
  output_kind kind_;
  std::string pending_;
  int fd_ = -1;
  bool committed_ = false;
  bool failed_ = false;
  bool at_line_start_ = true;
  bool names_seen_ = false;
};

// An output file stream over a held_file_buf. It derives from
// std::ofstream so that the writers over output files take it; only its
// ostream side is used: open, close and is_open act on the unused file
// buffer of the base.
class held_file_stream : public std::ofstream {
 public:
  held_file_stream(output_group& group, std::size_t index,
                   const std::string& name, output_kind kind)
      : buf_(group, index, name, kind) {
    std::basic_ios<char>::rdbuf(&buf_);
  }

  held_file_buf& buffer() { return buf_; }

 private:
  held_file_buf buf_;
};

}  // namespace cmdvelk

#endif
