#ifndef VELK_MODEL_INDEXING_RVALUE_HPP
#define VELK_MODEL_INDEXING_RVALUE_HPP

#include <velk/math/err/check_range.hpp>
#include <velk/model/indexing/index_uni.hpp>

#include <Eigen/Core>

#include <vector>

namespace velk {
namespace model {

// Reads of model variables by 1-based indices, each tested against the size
// of the level it indexes. A differentiable element comes back as a handle
// to the same tape node.

// One index into an array: a reference to the element.
template <typename T>
inline const T& rvalue(const std::vector<T>& x, const char* name, index_uni i) {
  math::check_range("array[uni, ...] index", name, static_cast<int>(x.size()),
                    i.n_);
  return x[i.n_ - 1];
}

template <typename T>
inline T& rvalue(std::vector<T>& x, const char* name, index_uni i) {
  math::check_range("array[uni, ...] index", name, static_cast<int>(x.size()),
                    i.n_);
  return x[i.n_ - 1];
}

// Several indices: the first selects an element of the outer array, the
// rest descend into it; the first failing level is reported. Returns the
// element's value.
template <typename T, typename... Rest>
inline auto rvalue(const std::vector<T>& x, const char* name, index_uni i,
                   index_uni j, Rest... rest) {
  return rvalue(rvalue(x, name, i), name, j, rest...);
}

// One index into a vector: the element's value.
template <typename T>
inline T rvalue(const Eigen::Matrix<T, Eigen::Dynamic, 1>& x, const char* name,
                index_uni i) {
  math::check_range("vector[uni] indexing", name, static_cast<int>(x.size()),
                    i.n_);
  return x.coeff(i.n_ - 1);
}

}  // namespace model
}  // namespace velk

#endif
