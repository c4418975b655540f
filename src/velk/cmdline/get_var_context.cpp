/*
 * Turns data files into variable contexts, for one reader or for several chains. read_file handles
 * a single name, and read_files decides between numbered files and a common one; both end in
 * read_context, which picks the JSON or R-dump reader by suffix. The public functions differ in
 * the JSON members they pass down as skipped. Contexts are held by shared pointer, so several
 * chains may refer to the same object.
 */
#include <velk/cmdline/get_var_context.hpp>

#include <velk/cmdline/file_names.hpp>
#include <velk/cmdline/file_streams.hpp>
#include <velk/io/dump.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/json/json_data.hpp>
#include <velk/math/err/allocation_error.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace cmdvelk {

namespace {

void warn_rdump(const std::string& file) {
  std::cerr << "Warning: file '" << file
            << "' is being read as an 'RDump' file.\n"
               "\tThis format is deprecated and will not receive new "
               "features.\n"
               "\tConsider saving your data in JSON format instead."
            << std::endl;
}

// Reading stops at the first text that is not an assignment; files may
// rely on that, but what is left unread must not go unnoticed.
std::shared_ptr<velk::io::var_context> read_rdump(std::istream& in,
                                                  const std::string& file) {
  // The reader consumes the stream as it is constructed, so the stop position can be asked for
  // right away; a value above zero means that text was left over.
  auto context = std::make_shared<velk::io::dump>(in);
  if (context->stop_line() > 0)
    std::cerr << "Warning: file '" << file
              << "' holds text that is not an assignment at line "
              << context->stop_line() << ": '" << context->stop_text()
              << "'.\n\tReading stopped there; the rest of the file is "
                 "ignored."
              << std::endl;
  return context;
}

[[noreturn]] void throw_unsupported_suffix(const std::string& suffix) {
  throw std::invalid_argument("file ending of " + suffix
                              + " is not supported by cmdvelk");
}

// JSON members left unread: what a file holds beside its data.
using skipped_members = std::vector<std::string>;

[[noreturn]] void throw_no_memory_for(const std::string& file) {
  std::error_code failed;
  // The overload with an error code does not throw for a file it cannot examine; the message then
  // leaves out the size.
  const auto bytes = std::filesystem::file_size(file, failed);
  std::stringstream msg;
  msg << "Not enough memory to hold the data read from \"" << file << "\"";
  if (!failed) msg << " (a file of " << bytes << " bytes)";
  msg << ".";
  throw velk::math::allocation_error(msg.str());
}

// The file `file`, open as `in`, read by its suffix.
std::shared_ptr<velk::io::var_context> read_context(
    std::istream& in, const std::string& file, const std::string& suffix,
    const skipped_members& skipped) {
  // Refused before the stream is read, so the branches below have just two suffixes to tell apart.
  if (suffix != ".json" && suffix != ".R") throw_unsupported_suffix(suffix);
  try {
    if (suffix == ".json")
      return std::make_shared<velk::json::json_data>(in, skipped);
    return read_rdump(in, file);
  } catch (const std::bad_alloc&) {
    // Thrown from anywhere in the readers; the memory they held is free
    // again once the message is built.
    throw_no_memory_for(file);
  }
}

std::shared_ptr<velk::io::var_context> read_file(
    const std::string& file, const skipped_members& skipped) {
  if (file.empty()) return std::make_shared<velk::io::empty_var_context>();
  std::ifstream in = file::safe_open(file);
  // A name without the .json suffix is taken for an R dump here, whatever its ending. With several
  // chains, per_chain_input_files refuses such a name instead.
  if (file::get_suffix(file) == ".json")
    return read_context(in, file, ".json", skipped);
  warn_rdump(file);
  return read_context(in, file, ".R", skipped);
}

std::vector<std::shared_ptr<velk::io::var_context>> read_files(
    const std::string& file, unsigned int num_chains, unsigned int first_id,
    const skipped_members& skipped) {
  // A single chain reads the name as given, without an id, and does not look for a numbered file.
  if (num_chains == 1) return {read_file(file, skipped)};
  if (file.empty())
    return std::vector<std::shared_ptr<velk::io::var_context>>(
        num_chains, std::make_shared<velk::io::empty_var_context>());

  const std::vector<std::string> names
      = per_chain_input_files(file, num_chains, first_id);
  // per_chain_input_files has already thrown for a name without a dot, so rfind finds one here.
  const std::string suffix = file.substr(file.rfind('.'));
  // Warned about here, once for the whole set, because read_context itself gives no such warning.
  if (suffix == ".R") warn_rdump(file);

  // The first numbered file decides for the set. For init.json, 3 chains and first_id 1,
  // init_1.json is tried; if it opens, init_2.json and init_3.json must open too, and if not,
  // init.json serves the three chains.
  std::ifstream first = file::open_input(names[0]);
  if (!first.is_open()) {
    std::ifstream common = file::open_input(file);
    if (!common.is_open()) {
      const std::string pair
          = "\"" + names[0] + "\" and base file \"" + file + "\"";
      std::stringstream msg;
      msg << "Searching for  " << pair << std::endl
          << "Can't open either of specified files," << pair << std::endl;
      throw std::invalid_argument(msg.str());
    }
    // The common file is read once, and a change made through one of these pointers would show in
    // the others.
    return std::vector<std::shared_ptr<velk::io::var_context>>(
        num_chains, read_context(common, file, suffix, skipped));
  }

  std::vector<std::shared_ptr<velk::io::var_context>> contexts;
  contexts.reserve(num_chains);
  contexts.push_back(read_context(first, names[0], suffix, skipped));
  // Closed before the loop, so that one input file at a time is open however many chains there
  // are.
  first.close();
  for (unsigned int i = 1; i < num_chains; ++i) {
    std::ifstream in = file::open_input(names[i]);
    // There is no falling back to the common file at this point, since that would mix chains with
    // their own data and chains with shared data.
    if (!in.is_open()) {
      std::stringstream msg;
      msg << "Found \"" << names[0] << "\" but cannot open \"" << names[i]
          << "\"" << std::endl;
      throw std::invalid_argument(msg.str());
    }
    contexts.push_back(read_context(in, names[i], suffix, skipped));
  }
  return contexts;
}

}  // namespace

std::shared_ptr<velk::io::var_context> get_var_context(
    const std::string& file) {
  return read_file(file, {});
}

std::vector<std::string> per_chain_input_files(const std::string& file,
                                               unsigned int num_chains,
                                               unsigned int first_id) {
  // Splits at the last dot, so run.1.json has the stem run.1 and chain 2 reads run.1_2.json.
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos)
    throw std::invalid_argument("Found: \"" + file
                                + "\" but user specified files must end in "
                                  ".json or .R");
  const std::string suffix = file.substr(dot);
  if (suffix != ".json" && suffix != ".R") throw_unsupported_suffix(suffix);
  return file::make_input_filenames(file.substr(0, dot), suffix, num_chains,
                                    first_id);
}

std::vector<std::shared_ptr<velk::io::var_context>> get_vec_var_context(
    const std::string& file, unsigned int num_chains, unsigned int first_id) {
  return read_files(file, num_chains, first_id, {});
}

std::vector<std::shared_ptr<velk::io::var_context>> get_metric_contexts(
    const std::string& file, unsigned int num_chains, unsigned int first_id) {
  // The skipped member reaches the JSON reader alone; an R dump is read the same way as for
  // get_vec_var_context.
  return read_files(file, num_chains, first_id, {"metric_type"});
}

}  // namespace cmdvelk
