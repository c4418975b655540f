#include <velk/lang/rethrow_located.hpp>

#include <new>
#include <string>
#include <stdexcept>
#include <typeinfo>

namespace velk {
namespace lang {
namespace {

template <typename E>
bool is_a(const std::exception& e) {
  return dynamic_cast<const E*>(&e) != nullptr;
}

}  // namespace

void rethrow_located(const std::exception& e, std::string location) {
  // Composed as a string, not through a stream: a stream that runs out of
  // memory sets its badbit and truncates the text, where the string lets
  // std::bad_alloc through.
  std::string msg = "Exception: ";
  msg += e.what();
  msg += location;

  // Order matters: each more specific logic or runtime error is tested
  // before its base so that it keeps its own type.
  if (is_a<std::bad_alloc>(e))
    throw located_exception<std::bad_alloc>(msg, "bad_alloc");
  if (is_a<std::bad_cast>(e))
    throw located_exception<std::bad_cast>(msg, "bad_cast");
  if (is_a<std::bad_exception>(e))
    throw located_exception<std::bad_exception>(msg, "bad_exception");
  if (is_a<std::bad_typeid>(e))
    throw located_exception<std::bad_typeid>(msg, "bad_typeid");
  if (is_a<std::domain_error>(e)) throw std::domain_error(msg);
  if (is_a<std::invalid_argument>(e)) throw std::invalid_argument(msg);
  if (is_a<std::length_error>(e)) throw std::length_error(msg);
  if (is_a<std::out_of_range>(e)) throw std::out_of_range(msg);
  if (is_a<std::logic_error>(e)) throw std::logic_error(msg);
  if (is_a<std::overflow_error>(e)) throw std::overflow_error(msg);
  if (is_a<std::range_error>(e)) throw std::range_error(msg);
  if (is_a<std::underflow_error>(e)) throw std::underflow_error(msg);
  if (is_a<std::runtime_error>(e)) throw std::runtime_error(msg);
  throw located_exception<std::exception>(msg, "unknown original type");
}

}  // namespace lang
}  // namespace velk
