// Fuzz target of the R-dump reader: any bytes as a data file.
#include "query_context.hpp"

#include <velk/io/dump.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    velk::io::dump context(in);
    velk_fuzz::query_context(context);
  } catch (const std::exception&) {
  }
  return 0;
}
