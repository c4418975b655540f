#ifndef VELK_TESTS_MCMC_SAMPLER_NAME_HPP
#define VELK_TESTS_MCMC_SAMPLER_NAME_HPP

#include <velk/mcmc/adapt_dense_e_nuts.hpp>
#include <velk/mcmc/adapt_dense_e_static_hmc.hpp>
#include <velk/mcmc/adapt_diag_e_nuts.hpp>
#include <velk/mcmc/adapt_diag_e_static_hmc.hpp>
#include <velk/mcmc/adapt_unit_e_nuts.hpp>
#include <velk/mcmc/adapt_unit_e_static_hmc.hpp>

namespace velk_test {

// The name of a Hamiltonian kernel, or of an adaptive sampler by its
// kernel, for typed test names that a person can read.
template <class Sampler>
struct sampler_name;

#define VELK_TEST_SAMPLER_NAME(kernel)                             \
  template <class M, class R>                                      \
  struct sampler_name<velk::mcmc::kernel<M, R>> {                  \
    static constexpr const char* value = #kernel;                  \
  };                                                               \
  template <class M, class R>                                      \
  struct sampler_name<velk::mcmc::adapt_##kernel<M, R>> {          \
    static constexpr const char* value = #kernel;                  \
  };

VELK_TEST_SAMPLER_NAME(unit_e_nuts)
VELK_TEST_SAMPLER_NAME(diag_e_nuts)
VELK_TEST_SAMPLER_NAME(dense_e_nuts)
VELK_TEST_SAMPLER_NAME(unit_e_static_hmc)
VELK_TEST_SAMPLER_NAME(diag_e_static_hmc)
VELK_TEST_SAMPLER_NAME(dense_e_static_hmc)

#undef VELK_TEST_SAMPLER_NAME

}  // namespace velk_test

#endif
