#include <velk/cmdline/check_file_config.hpp>

#include <velk/cmdline/file_names.hpp>
#include <velk/cmdline/file_streams.hpp>
#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/get_num_chains.hpp>
#include <velk/cmdline/run_files.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace cmdvelk {

namespace {

namespace fs = std::filesystem;

// Where a name leads on disk. An existing file is known by its device and
// inode, which every path to it shares, links included; a file yet to be
// created by the absolute path that creating it would write, with the
// symbolic links of its directories and a dangling link at its end
// resolved.
struct file_identity {
  enum kind_type { missing, regular, directory, other } kind;
  dev_t device = 0;
  ino_t inode = 0;
  fs::path path;
};

fs::path resolve_missing(const std::string& name) {
  std::error_code ec;
  fs::path path = fs::absolute(name, ec);
  if (ec) path = name;
  // Bounded as the kernel bounds link chains.
  for (int hops = 0; hops < 40; ++hops) {
    if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  const fs::path canonical = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal() : canonical;
}

file_identity identify(const std::string& name) {
  file_identity id;
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) {
    id.kind = file_identity::missing;
    id.path = resolve_missing(name);
    return id;
  }
  id.kind = S_ISREG(info.st_mode)   ? file_identity::regular
            : S_ISDIR(info.st_mode) ? file_identity::directory
                                    : file_identity::other;
  id.device = info.st_dev;
  id.inode = info.st_ino;
  return id;
}

bool same_file(const file_identity& a, const file_identity& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case file_identity::missing:
      return a.path == b.path;
    case file_identity::regular:
      return a.device == b.device && a.inode == b.inode;
    default:
      return false;
  }
}

// Only files yet to be created and regular files can be one file twice:
// pipes and devices may be named more than once.
bool comparable(const file_identity& id) {
  return id.kind == file_identity::missing || id.kind == file_identity::regular;
}

bool identity_less(const file_identity& a, const file_identity& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.kind == file_identity::missing) return a.path < b.path;
  if (a.device != b.device) return a.device < b.device;
  return a.inode < b.inode;
}

// What opening the name for writing would report, without creating it.
void check_creatable(const std::string& name, const file_identity& id) {
  using file::throw_cannot_create;
  if (id.kind == file_identity::directory) throw_cannot_create(name, EISDIR);
  if (id.kind != file_identity::missing) {
    if (::access(name.c_str(), W_OK) != 0) throw_cannot_create(name, errno);
    return;
  }
  const fs::path parent = id.path.parent_path();
  struct stat info;
  if (::stat(parent.c_str(), &info) != 0) throw_cannot_create(name, errno);
  if (!S_ISDIR(info.st_mode)) throw_cannot_create(name, ENOTDIR);
  if (::access(parent.c_str(), W_OK | X_OK) != 0)
    throw_cannot_create(name, errno);
}

[[noreturn]] void throw_conflict(const run_file& a, const run_file& b) {
  std::stringstream msg;
  msg << "Filename conflict, " << a.role << " file " << a.name << " and "
      << b.role << " file " << b.name
      << " are the same file, must be different." << std::endl;
  throw std::invalid_argument(msg.str());
}

void check_similar_to_output(argument_parser& parser, const char* method,
                             const char* argument, const std::string& output) {
  if (get_arg(parser, "method", method) == nullptr) return;
  const std::string input
      = get_arg_val<std::string>(parser, "method", method, argument);
  if (!file::check_approx_same_file(input, output)) return;
  std::stringstream msg;
  msg << "Filename conflict, " << argument << " file " << input
      << " and output file names are identical, must be different."
      << std::endl;
  throw std::invalid_argument(msg.str());
}

}  // namespace

void check_file_config(argument_parser& parser, unsigned int num_chains,
                       unsigned int first_id) {
  const std::string output
      = get_arg_val<std::string>(parser, "output", "file");
  file::validate_output_filename(output);
  file::validate_output_filename(
      get_arg_val<std::string>(parser, "output", "diagnostic_file"));

  check_similar_to_output(parser, "generate_quantities", "fitted_params",
                          output);
  check_similar_to_output(parser, "laplace", "mode", output);
  check_similar_to_output(parser, "log_prob", "constrained_params", output);
  check_similar_to_output(parser, "log_prob", "unconstrained_params", output);

  const std::vector<run_file> files
      = list_run_files(parser, num_chains, first_id);
  std::vector<file_identity> ids;
  ids.reserve(files.size());
  for (const run_file& f : files) ids.push_back(identify(f.name));

  // Sorted by identity, files that are one file on disk stand together, so
  // a run of thousands of chains is checked in n log n. Of the clashing
  // pairs the one an output-by-output scan would meet first is reported.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (comparable(ids[i])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     return identity_less(ids[a], ids[b]);
                   });
  std::size_t best_i = files.size(), best_j = files.size();
  for (std::size_t k = 0; k + 1 < order.size(); ++k) {
    const std::size_t i = order[k], j = order[k + 1];
    // Within a group the order is ascending, so i's first partner is j.
    if (!files[i].output || !same_file(ids[i], ids[j])) continue;
    if (i < best_i || (i == best_i && j < best_j)) {
      best_i = i;
      best_j = j;
    }
  }
  if (best_i < files.size()) {
    // An input is named first, as the argument the user can change.
    if (files[best_j].output) throw_conflict(files[best_i], files[best_j]);
    throw_conflict(files[best_j], files[best_i]);
  }

  for (std::size_t i = 0; i < files.size() && files[i].output; ++i)
    check_creatable(files[i].name, ids[i]);
}

void check_file_config(argument_parser& parser) {
  const int id = get_arg_val<int>(parser, "id");
  check_file_config(parser, get_num_chains(parser),
                    static_cast<unsigned int>(id));
}

}  // namespace cmdvelk
