#ifndef VELK_JSON_TUPLE_SLOTS_HPP
#define VELK_JSON_TUPLE_SLOTS_HPP

#include <cstddef>

namespace velk {
namespace json {

// Member counts of the element objects of one array of tuples; every
// element must have as many members as the first.
struct tuple_slots {
  std::size_t slots = 0;       // members of the first element
  std::size_t slots_seen = 0;  // members of the current element so far
  bool first_element = true;   // the current element is the first
};

}  // namespace json
}  // namespace velk

#endif
