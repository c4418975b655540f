#ifndef VELK_LANG_LOCATED_EXCEPTION_HPP
#define VELK_LANG_LOCATED_EXCEPTION_HPP

#include <string>

namespace velk {
namespace lang {

// A standard exception of type E that carries no text of its own, given the
// located text of a failure and the name of the original type. A handler
// for E still catches it. Owns its message.
template <typename E>
class located_exception : public E {
 public:
  // The text is what, then " [origin: ", origin, "]". Building it can only
  // fail for lack of memory: std::bad_alloc then propagates in place of
  // this exception, so running out of memory inside the model is an error
  // the services report, not the end of the process.
  located_exception(const std::string& what, const std::string& origin)
      : E() {
    message.reserve(what.size() + 10);
    message += what;
    message += " [origin: ";
    message += origin;
    message += "]";
  }

  ~located_exception() noexcept override {}

  const char* what() const noexcept override { return message.c_str(); }

 private:
  std::string message;
};

}  // namespace lang
}  // namespace velk

#endif
