#ifndef VELK_CMDLINE_INIT_WRITERS_HPP
#define VELK_CMDLINE_INIT_WRITERS_HPP

#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/cmdline/file_names.hpp>
#include <velk/cmdline/held_file_buf.hpp>
#include <velk/cmdline/output_group.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The driver's per-chain writer vectors, for either writer over an output
// file: velk::callbacks::unique_stream_writer<std::ofstream> (CSV, with a
// comment prefix) or velk::callbacks::json_writer<std::ofstream> (JSON).
namespace cmdvelk {

// A row of values or a block in a CSV file is a result of the run: the
// writer's first one commits the group.
inline void commit_at_first_values(
    velk::callbacks::unique_stream_writer<std::ofstream>& writer,
    output_group& group) {
  writer.on_first_values([&group] { group.commit(); });
}

// What the method writes to a JSON file is no result by itself.
inline void commit_at_first_values(
    velk::callbacks::json_writer<std::ofstream>& /*writer*/,
    output_group& /*group*/) {}

// Forms the `count` names that file::make_filenames(base, tag, suffix,
// count, first_id) gives and appends, in order, one writer over a stream of
// the group for each (output_group::create: no file exists until the
// group commits, which a CSV writer's first row of values or block does).
// Returns the names, in the writers' order.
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
  for (const std::string& name : names) {
    writers.emplace_back(group.create(name, kind, sig_figs), prefix...);
    commit_at_first_values(writers.back(), group);
  }
  return names;
}

// Appends `count` writers without a stream; they write nothing.
template <typename Writer>
void init_null_writers(std::vector<Writer>& writers, unsigned int count) {
  writers.reserve(writers.size() + count);
  for (unsigned int i = 0; i < count; ++i)
    writers.emplace_back(std::unique_ptr<std::ofstream>());
}

}  // namespace cmdvelk

#endif
