/*
 * Checks a variable in three steps, throwing at the first that fails: it exists with the right
 * base type, it has the declared number of dimensions, and each dimension is equal. The messages
 * carry the stage and name, and the later two also print both shapes through dims_msg.
 */
#include <velk/io/var_context.hpp>

#include <stdexcept>

namespace velk {
namespace io {

void validate_dims(const var_context& context, const std::string& stage,
                   const std::string& name, const std::string& base_type,
                   const std::vector<std::size_t>& dims_declared) {
  const bool is_int_type = base_type == "int";
  if (is_int_type ? !context.contains_i(name) : !context.contains_r(name)) {
    std::stringstream msg;
    // Found as real but not as integer means the name exists with real values, which deserves a
    // different message from a missing name.
    if (is_int_type && context.contains_r(name))
      msg << "int variable contained non-int values";
    else
      msg << "variable does not exist";
    msg << "; processing stage=" << stage << "; variable name=" << name
        << "; base type=" << base_type;
    throw std::runtime_error(msg.str());
  }
  const std::vector<std::size_t> dims = context.dims_r(name);
  if (dims.size() != dims_declared.size()) {
    std::stringstream msg;
    msg << "mismatch in number dimensions declared and found in context"
        << "; processing stage=" << stage << "; variable name=" << name
        << "; dims declared=";
    context.dims_msg(msg, dims_declared);
    msg << "; dims found=";
    context.dims_msg(msg, dims);
    throw std::runtime_error(msg.str());
  }
  // Equal lengths were established above, so one index serves both lists. Declared (2,3) against
  // found (2,4) reports position=1, counted from zero; two empty lists pass.
  for (std::size_t i = 0; i < dims.size(); ++i) {
    if (dims_declared[i] != dims[i]) {
      std::stringstream msg;
      msg << "mismatch in dimension declared and found in context"
          << "; processing stage=" << stage << "; variable name=" << name
          << "; position=" << i << "; dims declared=";
      context.dims_msg(msg, dims_declared);
      msg << "; dims found=";
      context.dims_msg(msg, dims);
      throw std::runtime_error(msg.str());
    }
  }
}

}  // namespace io
}  // namespace velk
