#ifndef KORVEX_MODEL_READ_DATA_HPP
#define KORVEX_MODEL_READ_DATA_HPP

#include <velk/io/var_context.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace korvex_model_namespace {

// Reads of named variables after their dims were validated. A context whose
// value count disagrees with the dims it reports would otherwise be read
// past its end: that raises std::runtime_error naming the variable.

// validate_dims of an int scalar, then its value.
int read_int_scalar(const velk::io::var_context& context,
                    const std::string& stage, const std::string& name);

// The flat values of an already validated variable of the given dims.
std::vector<int> read_flat_i(const velk::io::var_context& context,
                             const std::string& name,
                             const std::vector<std::size_t>& dims);
std::vector<double> read_flat_r(const velk::io::var_context& context,
                                const std::string& name,
                                const std::vector<std::size_t>& dims);

}  // namespace korvex_model_namespace

#endif
