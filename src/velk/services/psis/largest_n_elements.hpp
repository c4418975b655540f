#ifndef VELK_SERVICES_PSIS_LARGEST_N_ELEMENTS_HPP
#define VELK_SERVICES_PSIS_LARGEST_N_ELEMENTS_HPP

#include <velk/services/psis/dual_sort.hpp>

#include <Eigen/Core>

#include <utility>

namespace velk {
namespace services {
namespace psis {
namespace internal {

// The c largest values of x in ascending order, with their positions in x;
// requires 0 <= c <= x.size(). One pass over x keeps a sorted buffer of c
// values: a value at least the buffer's smallest displaces it (so of equal
// values the later position wins the last place) and is placed before any
// equal larger entries. NaN values of x past the first c are skipped; NaN
// among the first c sort below every number and are the first pushed out.
std::pair<Eigen::ArrayXd, index_array> largest_n_elements(
    const Eigen::ArrayXd& x, long c);

}  // namespace internal
}  // namespace psis
}  // namespace services
}  // namespace velk

#endif
