#ifndef VELK_CMDLINE_ARGUMENTS_ARG_STATIC_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_STATIC_HPP

#include <velk/cmdline/arg_single_real_pos.hpp>
#include <velk/cmdline/categorical_argument.hpp>

#include <memory>

namespace cmdvelk {

// Static HMC: a fixed integration time. Its default is the literal
// 6.28318530717959, which is not the double nearest to 2 pi.
class arg_static : public categorical_argument {
 public:
  arg_static() : categorical_argument("static", "Static integration time") {
    add(std::make_unique<arg_single_real_pos>(
        "int_time",
        "Total integration time for Hamiltonian evolution, default is 2 * pi",
        6.28318530717959));
  }
};

}  // namespace cmdvelk

#endif
