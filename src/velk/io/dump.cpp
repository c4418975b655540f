/*
 * Pulls statements from a dump_reader until it finds no more and files each as an entry of the
 * integer or the real map.
 */
#include <velk/io/dump.hpp>

#include <velk/io/dump_reader.hpp>

namespace velk {
namespace io {

dump::dump(std::istream& in) {
  dump_reader reader(in);
  while (reader.next()) {
    if (reader.is_int())
      vars_i[reader.name()] =
          int_entry(reader.take_int_values(), reader.take_dims());
    else
      vars_r[reader.name()] =
          real_entry(reader.take_real_values(), reader.take_dims());
  }
  stop_line_ = reader.stop_line();
  if (stop_line_ > 0) stop_text_ = reader.stop_text();
}

void dump::validate_dims(const std::string& stage, const std::string& name,
                         const std::string& base_type,
                         const std::vector<std::size_t>& dims_declared) const {
  velk::io::validate_dims(*this, stage, name, base_type, dims_declared);
}

}  // namespace io
}  // namespace velk
