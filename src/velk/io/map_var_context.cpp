/*
 * Lookups by name over two maps. Real queries try vars_r first and fall back to vars_i, converting
 * integers to double on the way; integer queries look in vars_i alone, so a real variable is never
 * narrowed. Values and dims follow the same search order, which keeps a variable's shape paired
 * with its own values.
 */
#include <velk/io/map_var_context.hpp>

namespace velk {
namespace io {

bool map_var_context::contains_r(const std::string& name) const {
  return vars_r.find(name) != vars_r.end() || contains_i(name);
}

std::vector<double> map_var_context::vals_r(const std::string& name) const {
  const auto r = vars_r.find(name);
  if (r != vars_r.end()) return r->second.first;
  const auto i = vars_i.find(name);
  if (i != vars_i.end())
    return std::vector<double>(i->second.first.begin(),
                               i->second.first.end());
  return empty_vec_r;
}

std::vector<std::complex<double>> map_var_context::vals_c(
    const std::string& name) const {
  std::vector<std::complex<double>> result;
  // Generic because it is called with both double and int vectors. The even-size test also keeps
  // v[k + 1] in range: values 1, 2, 3, 4 give (1,2) and (3,4).
  const auto fill = [&result](const auto& v) {
    if (v.size() % 2 != 0) return;
    result.reserve(v.size() / 2);
    for (std::size_t k = 0; k < v.size(); k += 2)
      result.emplace_back(static_cast<double>(v[k]),
                          static_cast<double>(v[k + 1]));
  };
  const auto r = vars_r.find(name);
  if (r != vars_r.end()) {
    fill(r->second.first);
  } else {
    const auto i = vars_i.find(name);
    if (i != vars_i.end()) fill(i->second.first);
  }
  return result;
}

std::vector<std::size_t> map_var_context::dims_r(
    const std::string& name) const {
  const auto r = vars_r.find(name);
  if (r != vars_r.end()) return r->second.second;
  const auto i = vars_i.find(name);
  if (i != vars_i.end()) return i->second.second;
  return empty_vec_ui;
}

bool map_var_context::contains_i(const std::string& name) const {
  return vars_i.find(name) != vars_i.end();
}

std::vector<int> map_var_context::vals_i(const std::string& name) const {
  const auto i = vars_i.find(name);
  if (i != vars_i.end()) return i->second.first;
  return empty_vec_i;
}

std::vector<std::size_t> map_var_context::dims_i(
    const std::string& name) const {
  const auto i = vars_i.find(name);
  if (i != vars_i.end()) return i->second.second;
  return empty_vec_ui;
}

// Lists vars_r alone, in sorted order, so an integer variable that contains_r accepts does not
// appear here.
void map_var_context::names_r(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& entry : vars_r) names.push_back(entry.first);
}

void map_var_context::names_i(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& entry : vars_i) names.push_back(entry.first);
}

}  // namespace io
}  // namespace velk
