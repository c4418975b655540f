#ifndef VELK_MODEL_INDEXING_ASSIGN_HPP
#define VELK_MODEL_INDEXING_ASSIGN_HPP

#include <velk/math/err/check_range.hpp>
#include <velk/math/err/check_size_match.hpp>
#include <velk/model/indexing/index_uni.hpp>

#include <Eigen/Core>

#include <utility>
#include <vector>

namespace velk {
namespace model {
namespace internal {

// Whole-vector assignment. A non-empty destination must have the source's
// shape; an empty one takes the source's length. The source is evaluated
// element by element, and may refer to the destination: element k of a
// coefficient-wise expression depends only on element k of its operands.
// A differentiable destination shares the tape nodes of a differentiable
// source; a double source gives one new node per element.
template <typename T, typename Src>
inline void assign_impl(Eigen::Matrix<T, Eigen::Dynamic, 1>& x,
                        const Eigen::DenseBase<Src>& y, const char* name) {
  if (x.size() != 0) {
    math::check_size_match("vector assign columns", name, x.cols(),
                           "right hand side columns", y.cols());
    math::check_size_match("vector assign rows", name, x.rows(),
                           "right hand side rows", y.rows());
  } else if (y.size() == 0) {
    return;
  } else {
    x.resize(y.rows());
  }
  const Src& src = y.derived();
  for (Eigen::Index k = 0; k < x.size(); ++k) x.coeffRef(k) = src.coeff(k);
}

// Whole-array assignment: the destination takes over the source's storage
// (the source is left empty).
template <typename T>
inline void assign_impl(std::vector<T>& x, std::vector<T> y, const char* name) {
  if (!x.empty())
    math::check_size_match("assign array size", name, x.size(),
                           "right hand side", y.size());
  x = std::move(y);
}

}  // namespace internal

// Writes of model variables by 1-based indices. Every level is tested
// before the value is stored, so a failing write changes nothing.

// No index: the whole object.
template <typename X, typename Y>
inline void assign(X& x, Y&& y, const char* name) {
  internal::assign_impl(x, std::forward<Y>(y), name);
}

template <typename T, typename Y>
inline void assign(Eigen::Matrix<T, Eigen::Dynamic, 1>& x, const Y& y,
                   const char* name, index_uni i) {
  math::check_range("vector[uni] assign", name, static_cast<int>(x.size()),
                    i.n_);
  x.coeffRef(i.n_ - 1) = y;
}

template <typename T, typename Y>
inline void assign(std::vector<T>& x, Y&& y, const char* name, index_uni i) {
  math::check_range("array[uni,...] assign", name, static_cast<int>(x.size()),
                    i.n_);
  x[i.n_ - 1] = std::forward<Y>(y);
}

// Several indices: the first selects an element of the outer array, the
// rest descend into it; the first failing level is reported.
template <typename T, typename Y, typename... Rest>
inline void assign(std::vector<T>& x, Y&& y, const char* name, index_uni i,
                   index_uni j, Rest... rest) {
  math::check_range("array[uni,...] assign", name, static_cast<int>(x.size()),
                    i.n_);
  assign(x[i.n_ - 1], std::forward<Y>(y), name, j, rest...);
}

}  // namespace model
}  // namespace velk

#endif
