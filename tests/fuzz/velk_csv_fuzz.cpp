// Fuzz target of the output-CSV reader: any bytes as a fitted-draws file,
// read in the four steps the generated-quantities method takes.
#include <velk/io/velk_csv.hpp>
#include <velk/io/velk_csv_reader.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  velk::io::velk_csv csv;
  try {
    velk::io::velk_csv_reader::read_metadata(in, csv.metadata);
    velk::io::velk_csv_reader::read_header(in, csv.header);
    velk::io::velk_csv_reader::read_adaptation(in, csv.adaptation);
    velk::io::velk_csv_reader::read_samples(in, csv.samples, csv.timing);
  } catch (const std::exception&) {
  }
  return 0;
}
