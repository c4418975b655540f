#include <velk/cmdline/held_file_buf.hpp>

#include <velk/cmdline/file_streams.hpp>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace cmdvelk {

namespace {

// The first buffer of a file, grown by doubling: about one row of draws of
// the small example, and the size of a file stream's own buffer.
constexpr std::size_t first_capacity = 8192;

// Holds back every blockable signal while it lives, when asked to.
class held_signals {
 public:
  explicit held_signals(bool hold) : hold_(hold) {
    if (!hold_) return;
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~held_signals() {
    if (hold_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  held_signals(const held_signals&) = delete;
  held_signals& operator=(const held_signals&) = delete;

 private:
  bool hold_;
  sigset_t previous_;
};

std::string incomplete(const std::string& name) {
  return "Error writing output file \"" + name + "\": the file is incomplete.";
}

}  // namespace

held_file_buf::held_file_buf(output_group& group, std::size_t index,
                             std::string name, output_kind kind)
    : group_(&group), index_(index), name_(std::move(name)), kind_(kind) {}

held_file_buf::~held_file_buf() {
  // The driver closes every file; a run that ends by an exception does
  // not, and a CSV file keeps its complete lines as after a sync. A JSON
  // file is whole only once closed.
  if (committed_ && !closed_ && !failed_ && kind_ == output_kind::csv)
    write_lines();
  if (fd_ >= 0) ::close(fd_);
  group_->leave(index_);
}

void held_file_buf::commit() {
  committed_ = true;
  if (failed_) return;
  if (closed_) {
    write_all_and_close();
    return;
  }
  switch (kind_) {
    case output_kind::json:
      return;
    case output_kind::record:
      // Whole already: a run killed later still has it beside its rows.
      if (pending() > 0) write_out(pending());
      return;
    case output_kind::csv:
      write_lines();
      return;
  }
}

bool held_file_buf::close() {
  if (!closed_) {
    closed_ = true;
    set_area(pending());
    if (committed_ && !failed_) write_all_and_close();
  }
  return !failed_;
}

held_file_buf::int_type held_file_buf::overflow(int_type c) {
  if (failed_ || closed_) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  if (!make_room()) return traits_type::eof();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int held_file_buf::sync() {
  if (failed_) return -1;
  // A JSON file waits for close(), so that it appears whole.
  if (!committed_ || closed_ || kind_ == output_kind::json) return 0;
  return write_lines() ? 0 : -1;
}

void held_file_buf::note_line_ends() {
  const std::size_t used = pending();
  if (scanned_ == used) return;
  const void* last = ::memrchr(pbase() + scanned_, '\n', used - scanned_);
  if (last != nullptr)
    line_end_ = static_cast<std::size_t>(static_cast<const char*>(last)
                                         - pbase())
                + 1;
  scanned_ = used;
}

// Writes the complete lines pending, if any.
bool held_file_buf::write_lines() {
  note_line_ends();
  return line_end_ == 0 || write_out(line_end_);
}

// The put area is full. Once committed, complete lines beyond the bound go
// out; the buffer doubles when an unfinished line fills more than half of
// it, so that each byte is copied a bounded number of times however long
// its line.
bool held_file_buf::make_room() {
  if (committed_ && pending() >= max_pending && !write_lines()) return false;
  const std::size_t used = pending();
  if (capacity_ > 0 && capacity_ - used >= capacity_ / 2) return true;
  const std::size_t capacity
      = capacity_ == 0 ? first_capacity : 2 * capacity_;
  std::unique_ptr<char[]> bigger(new (std::nothrow) char[capacity]);
  if (!bigger) {
    fail(incomplete(name_));
    return false;
  }
  if (used > 0) std::memcpy(bigger.get(), pbase(), used);
  buffer_ = std::move(bigger);
  capacity_ = capacity;
  set_area(used);
  return true;
}

// The put area over the buffer, `used` bytes pending; a closed file has no
// room, so that its output reaches overflow() and is refused.
void held_file_buf::set_area(std::size_t used) {
  char* begin = buffer_.get();
  setp(begin, begin + (closed_ ? used : capacity_));
  while (used > 0) {
    const int step = used > INT_MAX ? INT_MAX : static_cast<int>(used);
    pbump(step);
    used -= static_cast<std::size_t>(step);
  }
}

bool held_file_buf::write_out(std::size_t count) {
  if (fd_ < 0 && !open_file()) return false;
  const char* data = pbase();
  std::size_t done = 0;
  {
    const held_signals hold(regular_);
    while (done < count) {
      const ssize_t n = ::write(fd_, data + done, count - done);
      if (n > 0)
        done += static_cast<std::size_t>(n);
      else if (n < 0 && errno == EINTR)
        continue;
      else
        break;
    }
  }
  if (done < count) {
    fail(incomplete(name_));
    return false;
  }
  const std::size_t rest = pending() - count;
  if (rest > 0) std::memmove(buffer_.get(), buffer_.get() + count, rest);
  set_area(rest);
  scanned_ = scanned_ > count ? scanned_ - count : 0;
  line_end_ = line_end_ > count ? line_end_ - count : 0;
  return true;
}

bool held_file_buf::write_all_and_close() {
  bool written = pending() == 0 || write_out(pending());
  if (fd_ >= 0) {
    // A descriptor is released even when close reports EINTR; EIO and
    // the like mean that written bytes may be lost.
    if (::close(fd_) != 0 && errno != EINTR && written) {
      fail(incomplete(name_));
      written = false;
    }
    fd_ = -1;
  }
  return written;
}

bool held_file_buf::open_file() {
  try {
    fd_ = file::safe_create(name_);
  } catch (const std::invalid_argument& e) {
    std::string message = e.what();
    if (!message.empty() && message.back() == '\n') message.pop_back();
    cannot_create_ = true;
    fail(std::move(message));
    return false;
  }
  struct stat info;
  regular_ = ::fstat(fd_, &info) != 0 || S_ISREG(info.st_mode);
  return true;
}

void held_file_buf::fail(std::string failure) {
  failed_ = true;
  failure_ = std::move(failure);
  buffer_.reset();
  capacity_ = 0;
  scanned_ = 0;
  line_end_ = 0;
  setp(nullptr, nullptr);
}

}  // namespace cmdvelk
