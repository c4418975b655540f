#ifndef VELK_JSON_JSON_HANDLER_HPP
#define VELK_JSON_JSON_HANDLER_HPP

#include <cstdint>
#include <string>

namespace velk {
namespace json {

// The events of one JSON document, in document order, between start_text
// and end_text. Containers give properly nested start and end events; each
// object member is a key followed by the events of its value. end_text comes
// only after the whole document parsed.
class json_handler {
 public:
  virtual void start_text() = 0;
  virtual void end_text() = 0;
  virtual void start_array() = 0;
  virtual void end_array() = 0;
  virtual void start_object() = 0;
  virtual void end_object() = 0;
  virtual void null() = 0;
  virtual void boolean(bool p) = 0;
  virtual void number_double(double x) = 0;
  virtual void number_int(int n) = 0;
  virtual void number_unsigned_int(unsigned n) = 0;
  virtual void number_int64(std::int64_t n) = 0;
  virtual void number_unsigned_int64(std::uint64_t n) = 0;
  virtual void string(const std::string& s) = 0;
  virtual void key(const std::string& key) = 0;

 protected:
  // Handlers are never deleted through this interface.
  ~json_handler() = default;
};

}  // namespace json
}  // namespace velk

#endif
