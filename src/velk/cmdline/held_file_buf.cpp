#include <velk/cmdline/held_file_buf.hpp>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace cmdvelk {

held_file_buf::held_file_buf(output_group& group, std::size_t index,
                             std::string name, output_kind kind)
    : group_(&group), index_(index), name_(std::move(name)), kind_(kind) {}

held_file_buf::~held_file_buf() {
  // The last line may lack its line end only in output the program itself
  // ended that way; a killed run never gets here.
  if (committed_ && !failed_ && !pending_.empty())
    write_out(pending_.size());
  if (fd_ >= 0) ::close(fd_);
  group_->leave(index_);
}

void held_file_buf::commit() {
  committed_ = true;
  // A JSON file of the method waits for its writer's flush at the run's
  // end, or for its bound, so that it appears whole unless it is large.
  // The configuration record is whole already: it goes out now, so that a
  // run killed later still has it beside its rows.
  if (kind_ == output_kind::json || pending_.empty() || failed_) return;
  if (!open_file()) return;
  if (kind_ == output_kind::record)
    write_out(pending_.size());
  else
    write_lines();
}

held_file_buf::int_type held_file_buf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return append(&byte, 1) ? c : traits_type::eof();
}

std::streamsize held_file_buf::xsputn(const char* s, std::streamsize n) {
  return append(s, static_cast<std::size_t>(n)) ? n : 0;
}

int held_file_buf::sync() {
  if (failed_) return -1;
  if (!committed_) return 0;
  return write_lines() ? 0 : -1;
}

bool held_file_buf::append(const char* s, std::size_t n) {
  if (failed_) return false;
  pending_.append(s, n);
  if (!committed_) {
    // May commit the group, this buffer with it.
    look_for_result(s, n);
    return !failed_;
  }
  return pending_.size() < max_pending || write_lines();
}

// Only the first byte of each line decides, so the lines are followed from
// start to start.
void held_file_buf::look_for_result(const char* s, std::size_t n) {
  if (n == 0) return;
  if (kind_ == output_kind::json && group_->results_begun()) {
    group_->commit();
    return;
  }
  std::size_t i = 0;
  while (i < n) {
    if (at_line_start_) {
      at_line_start_ = false;
      if (group_->results_begun() && is_result_line(s[i])) {
        group_->commit();
        return;
      }
    }
    const void* end = std::memchr(s + i, '\n', n - i);
    if (end == nullptr) return;
    i = static_cast<std::size_t>(static_cast<const char*>(end) - s) + 1;
    at_line_start_ = true;
  }
}

bool held_file_buf::is_result_line(char first) {
  if (kind_ != output_kind::csv || first == '\n') return false;
  if (first == '#' || names_seen_) return true;
  names_seen_ = true;
  return false;
}

bool held_file_buf::write_lines() {
  const std::size_t last = pending_.rfind('\n');
  return last == std::string::npos || write_out(last + 1);
}

bool held_file_buf::write_out(std::size_t count) {
  if (fd_ < 0 && !open_file()) return false;
  // A signal that ends the process (SIGINT, SIGTERM) while the kernel
  // copies a write stops the copy at a page boundary of the file, inside a
  // line. Held back until the write is done, it ends the run after it.
  // Only SIGKILL cannot be held back.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  std::size_t done = 0;
  bool written = true;
  while (done < count) {
    const ssize_t n = ::write(fd_, pending_.data() + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!written) {
    fail();
    return false;
  }
  pending_.erase(0, count);
  return true;
}

bool held_file_buf::open_file() {
  fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) fail();
  return fd_ >= 0;
}

void held_file_buf::fail() {
  failed_ = true;
  std::string().swap(pending_);
}

}  // namespace cmdvelk
