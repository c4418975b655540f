#ifndef VELK_TESTS_FUZZ_QUERY_CONTEXT_HPP
#define VELK_TESTS_FUZZ_QUERY_CONTEXT_HPP

#include <velk/io/var_context.hpp>

#include <exception>
#include <string>
#include <vector>

namespace velk_fuzz {

// Asks a data context everything a model and the initialisation would ask
// of each of its variables, and of a name it does not hold. Errors the
// queries raise by design (a dims mismatch, an int read from reals) are
// caught; a crash, a leak or undefined behaviour is the fuzzer's finding.
inline void query_context(const velk::io::var_context& context) {
  std::vector<std::string> names;
  std::vector<std::string> int_names;
  context.names_r(names);
  context.names_i(int_names);
  names.insert(names.end(), int_names.begin(), int_names.end());
  names.push_back("not a variable");
  for (const std::string& name : names) {
    context.contains_r(name);
    context.contains_i(name);
    context.vals_r(name);
    context.vals_c(name);
    context.vals_i(name);
    const std::vector<std::size_t> dims = context.dims_r(name);
    context.dims_i(name);
    for (const char* type : {"int", "double"}) {
      for (const std::vector<std::size_t>& declared :
           {dims, std::vector<std::size_t>(), std::vector<std::size_t>{0}}) {
        try {
          context.validate_dims("fuzz", name, type, declared);
        } catch (const std::exception&) {
        }
      }
    }
  }
}

}  // namespace velk_fuzz

#endif
