#ifndef VELK_IO_VELK_CSV_METADATA_HPP
#define VELK_IO_VELK_CSV_METADATA_HPP

#include <cstddef>
#include <string>

namespace velk {
namespace io {

// The configuration of the run that wrote an output CSV file, as read back
// from its leading comment lines. Fields a file does not mention keep the
// values below.
struct velk_csv_metadata {
  int velk_version_major = 0;
  int velk_version_minor = 0;
  int velk_version_patch = 0;
  std::string model;
  std::string data_file;
  std::string init;
  std::size_t chain_id = 1;
  std::size_t seed = 0;
  bool random_seed = false;
  std::size_t num_samples = 0;
  std::size_t num_warmup = 0;
  bool save_warmup = false;
  std::size_t thin = 1;
  bool append_samples = false;
  std::string method;
  std::string algorithm;
  std::string engine;
  int max_depth = 10;
};

}  // namespace io
}  // namespace velk

#endif
