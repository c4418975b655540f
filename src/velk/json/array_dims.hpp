#ifndef VELK_JSON_ARRAY_DIMS_HPP
#define VELK_JSON_ARRAY_DIMS_HPP

#include <cstddef>
#include <vector>

namespace velk {
namespace json {

// What the handler has learned about the nested arrays of one full name.
struct array_dims {
  // Size of each level, outermost first; 0 while not learned (an empty
  // array leaves its level to be learned from a later one).
  std::vector<std::size_t> dims;
  // Elements counted so far in the open array of each level whose elements
  // are arrays or objects.
  std::vector<std::size_t> counts;
  // Levels now open.
  int depth = 0;
  // A number was met at the innermost level known at the time.
  bool holds_numbers = false;
  // Numbers were met at more than one level ([[1],[[2]]]), or a deeper
  // level opened after numbers were met: not a rectangular array, even when
  // the value count happens to fit the dims.
  bool mixed_depth = false;
};

}  // namespace json
}  // namespace velk

#endif
