#ifndef VELK_SERVICES_PATHFINDER_JSON_RECORD_GUARD_HPP
#define VELK_SERVICES_PATHFINDER_JSON_RECORD_GUARD_HPP

#include <string>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// Opens and closes the records of a structured writer and, when destroyed
// with records still open (an exception leaving the service), closes them
// innermost first, so that the file stays well-formed JSON whatever ends
// the run. A disabled guard writes nothing at all.
//
// Borrows the writer.
template <typename Writer>
class json_record_guard {
 public:
  json_record_guard(Writer& writer, bool enabled)
      : writer_(writer), enabled_(enabled) {}
  json_record_guard(const json_record_guard&) = delete;
  json_record_guard& operator=(const json_record_guard&) = delete;

  ~json_record_guard() {
    // A write that fails while unwinding must not end the process; the
    // exception already on its way is the one the caller needs.
    try {
      while (depth_ > 0) end();
    } catch (...) {
    }
  }

  bool enabled() const { return enabled_; }
  // Records opened here and not yet closed.
  int depth() const { return depth_; }

  void begin() {
    if (!enabled_) return;
    writer_.begin_record();
    ++depth_;
  }

  void begin(const std::string& key) {
    if (!enabled_) return;
    writer_.begin_record(key);
    ++depth_;
  }

  void end() {
    if (!enabled_ || depth_ == 0) return;
    --depth_;
    writer_.end_record();
  }

  // One member of the innermost open record.
  template <typename T>
  void write(const std::string& key, const T& value) {
    if (enabled_) writer_.write(key, value);
  }

 private:
  Writer& writer_;
  bool enabled_;
  int depth_ = 0;
};

}  // namespace internal
}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
