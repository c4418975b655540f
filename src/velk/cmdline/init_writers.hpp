#ifndef VELK_CMDLINE_INIT_WRITERS_HPP
#define VELK_CMDLINE_INIT_WRITERS_HPP

#include <velk/cmdline/file_names.hpp>
#include <velk/cmdline/output_group.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The driver's per-chain writer vectors, for either writer over an output
// file: velk::callbacks::unique_stream_writer<std::ofstream> (CSV, with a
// comment prefix) or velk::callbacks::json_writer<std::ofstream> (JSON).
namespace cmdvelk {

// Forms the `count` names that file::make_filenames(base, tag, suffix,
// count, first_id) gives and appends, in order, one writer over a stream of
// the group for each (output_group::create: no file exists until the
// group commits). Returns the names, in the writers' order, for
// check_written.
template <typename Writer, typename... Prefix>
std::vector<std::string> init_filestream_writers(
    std::vector<Writer>& writers, output_group& group, output_kind kind,
    unsigned int count, unsigned int first_id, const std::string& base,
    const std::string& tag, const std::string& suffix, int sig_figs,
    const Prefix&... prefix) {
  static_assert(sizeof...(Prefix) <= 1, "one comment prefix at most");
  std::vector<std::string> names
      = file::make_filenames(base, tag, suffix, count, first_id);
  writers.reserve(writers.size() + names.size());
  for (const std::string& name : names)
    writers.emplace_back(group.create(name, kind, sig_figs), prefix...);
  return names;
}

// Appends `count` writers without a stream; they write nothing.
template <typename Writer>
void init_null_writers(std::vector<Writer>& writers, unsigned int count) {
  writers.reserve(writers.size() + count);
  for (unsigned int i = 0; i < count; ++i)
    writers.emplace_back(std::unique_ptr<std::ofstream>());
}

// Raises std::invalid_argument naming every file of `names`, one line
// each:
//   Error writing output file "<name>": the file is incomplete.
// Nothing when the list is empty.
void throw_incomplete(const std::vector<std::string>& names);

// Raises std::invalid_argument
//   Error writing output file "<name>": the file is incomplete.
// when a write to the writer's file failed at any point (a full disk, a
// lost device). Call it after the last write to the file; a writer
// without a file never fails.
template <typename Writer>
void check_written(const Writer& writer, const std::string& name) {
  if (writer.failed()) throw_incomplete({name});
}

// Appends to `out` the name of each writer of a vector a write to which
// failed, in order; writers beyond the names (null writers) are not looked
// at.
template <typename Writer>
void add_incomplete(const std::vector<Writer>& writers,
                    const std::vector<std::string>& names,
                    std::vector<std::string>& out) {
  for (std::size_t i = 0; i < names.size() && i < writers.size(); ++i)
    if (writers[i].failed()) out.push_back(names[i]);
}

// check_written for each writer of a vector and its name: one message
// naming every file that failed.
template <typename Writer>
void check_written(const std::vector<Writer>& writers,
                   const std::vector<std::string>& names) {
  std::vector<std::string> incomplete;
  add_incomplete(writers, names, incomplete);
  throw_incomplete(incomplete);
}

}  // namespace cmdvelk

#endif
