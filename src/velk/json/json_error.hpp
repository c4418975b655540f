#ifndef VELK_JSON_JSON_ERROR_HPP
#define VELK_JSON_JSON_ERROR_HPP

#include <stdexcept>
#include <string>

namespace velk {
namespace json {

// Every syntax or content error of the JSON data reader.
class json_error : public std::logic_error {
 public:
  explicit json_error(const std::string& what) : std::logic_error(what) {}
};

}  // namespace json
}  // namespace velk

#endif
