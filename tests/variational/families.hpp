#ifndef VELK_TESTS_VARIATIONAL_FAMILIES_HPP
#define VELK_TESTS_VARIATIONAL_FAMILIES_HPP

// The two approximating families as the types of a typed test, and the name
// each gives the test: AdaptEta/normal_meanfield rather than the type's
// full name.

#include <velk/variational/families/normal_fullrank.hpp>
#include <velk/variational/families/normal_meanfield.hpp>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace velk_test {

using families = ::testing::Types<velk::variational::normal_meanfield,
                                  velk::variational::normal_fullrank>;

struct family_name {
  template <class Q>
  static std::string GetName(int index) {
    if (std::is_same<Q, velk::variational::normal_meanfield>::value)
      return "normal_meanfield";
    if (std::is_same<Q, velk::variational::normal_fullrank>::value)
      return "normal_fullrank";
    return std::to_string(index);
  }
};

}  // namespace velk_test

#endif
