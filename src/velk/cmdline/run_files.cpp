/*
 * Works out from the parsed arguments which files a run creates and which it may read.
 * list_outputs() picks the kinds of output by method and options and describes each by base, tag,
 * suffix and count. count_outputs() sums those counts, while list_run_files() expands the same
 * entries into names and appends the inputs, so both see one set of outputs.
 */
#include <velk/cmdline/run_files.hpp>

#include <velk/cmdline/file_names.hpp>
#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/get_var_context.hpp>
#include <velk/cmdline/parse_init.hpp>

namespace cmdvelk {

namespace {

// Collects entries in the order of the calls, outputs flagged true and inputs false. An empty
// input name adds nothing, so callers can pass an optional argument's value without testing it.
class file_list {
 public:
  void add_outputs(const std::vector<std::string>& names,
                   const std::string& role) {
    for (const std::string& name : names) files.push_back({name, role, true});
  }

  void add_input(const std::string& name, const std::string& role) {
    if (!name.empty()) files.push_back({name, role, false});
  }

  // A data file of initial values or an inverse metric: with several
  // chains each chain's own file, or the common one.
  void add_chain_inputs(const std::string& name, const std::string& role,
                        unsigned int num_chains, unsigned int first_id) {
    if (name.empty()) return;
    if (num_chains > 1)
      for (const std::string& chain_file :
           per_chain_input_files(name, num_chains, first_id))
        add_input(chain_file, role);
    // Reached with several chains too, so the common name follows the per-chain ones.
    add_input(name, role);
  }

  std::vector<run_file> files;
};

// Relies on get_arg() giving null for a method other than the selected one.
bool selected(argument_parser& parser, const char* method) {
  return get_arg(parser, "method", method) != nullptr;
}

}  // namespace

std::vector<output_files> list_outputs(argument_parser& parser,
                                       unsigned int num_chains) {
  using slot = output_files::slot_type;
  const unsigned int n = num_chains;
  const std::string output
      = get_arg_val<std::string>(parser, "output", "file");
  std::string diagnostic
      = get_arg_val<std::string>(parser, "output", "diagnostic_file");
  std::vector<output_files> outputs;
  auto files = [&](slot where, const char* role, const std::string& base,
                   const char* tag, const char* suffix, unsigned int count) {
    outputs.push_back({where, role, base, tag, suffix, count});
  };

  if (selected(parser, "pathfinder")) {
    const bool save_single = get_arg_val<bool>(parser, "method", "pathfinder",
                                               "save_single_paths");
    // The output's name then serves as the diagnostic base, so from here on a non-empty
    // `diagnostic` is the one sign that diagnostics are to be written.
    if (save_single && diagnostic.empty()) diagnostic = output;
    if (n == 1) {
      files(slot::sample, "output", output, "", ".csv", n);
      if (!diagnostic.empty())
        files(slot::diagnostic_json, "diagnostic", diagnostic, "", ".json",
              n);
    } else if (!diagnostic.empty()) {
      // Per-path CSV files come only together with the diagnostics. Four paths with a diagnostic
      // base give two entries of count 4; without a base they give none here, and the draws have
      // only the combined entry at the end.
      files(slot::sample, "output", output, "_path", ".csv", n);
      files(slot::diagnostic_json, "diagnostic", diagnostic, "_path",
            ".json", n);
    }
  } else {
    files(slot::sample, "output", output, "", ".csv", n);
    if (!diagnostic.empty()) {
      // The method decides the format: laplace has JSON diagnostics, the remaining methods of this
      // branch have CSV ones.
      if (selected(parser, "laplace"))
        files(slot::diagnostic_json, "diagnostic", diagnostic, "", ".json",
              n);
      else
        files(slot::diagnostic_csv, "diagnostic", diagnostic, "", ".csv", n);
    }
  }

  // The method is tested first, so the arguments under "sample" are looked up only when that
  // method is selected. Without engaged adaptation there is no metric entry, even when save_metric
  // is set.
  if (selected(parser, "sample")
      && get_arg_val<bool>(parser, "method", "sample", "adapt", "save_metric")
      && get_arg_val<bool>(parser, "method", "sample", "adapt", "engaged"))
    files(slot::metric, "adapted metric", output, "_metric", ".json", n);

  // stem + "_config.json", whatever the output's own suffix.
  if (get_arg_val<bool>(parser, "output", "save_cmdvelk_config"))
    files(slot::config, "configuration", output, "_config", ".json", 1);

  // Takes the output name without a tag, which the "_path" tag of the per-path files leaves free.
  // With a single path the sample entry above has that name already.
  if (selected(parser, "pathfinder") && n > 1)
    files(slot::combined, "output", output, "", ".csv", 1);
  return outputs;
}

bool saves_single_paths(argument_parser& parser, unsigned int num_paths) {
  const bool save = get_arg_val<bool>(parser, "method", "pathfinder",
                                      "save_single_paths");
  // One path writes its diagnostics whenever they have a file.
  return save
         || (num_paths == 1
             && !get_arg_val<std::string>(parser, "output", "diagnostic_file")
                     .empty());
}

// The sum is wider than the counts: two kinds of 2^31 files each make 2^32, which a 32-bit
// unsigned total would wrap to 0.
unsigned long long count_outputs(const std::vector<output_files>& outputs) {
  unsigned long long count = 0;
  for (const output_files& files : outputs) count += files.count;
  return count;
}

std::vector<run_file> list_run_files(argument_parser& parser,
                                     unsigned int num_chains,
                                     unsigned int first_id) {
  const unsigned int n = num_chains;
  file_list list;
  // Here the names are really built, so time and memory grow with the number of files, unlike in
  // list_outputs().
  for (const output_files& files : list_outputs(parser, n))
    list.add_outputs(file::make_filenames(files.base, files.tag, files.suffix,
                                          files.count, first_id),
                     files.role);

  list.add_input(get_arg_val<std::string>(parser, "data", "file"), "data");
  // init=0.5 is a radius and leaves the file name empty, so nothing is added; init=inits.json is
  // listed as a file. A number that is no valid radius, such as init=-1, throws from here.
  list.add_chain_inputs(parse_init(get_arg_val<std::string>(parser, "init")).file,
                        "init", n, first_id);
  // metric_file exists only under hmc, so it is looked up only when sample runs with that
  // algorithm.
  if (get_arg(parser, "method", "sample", "algorithm", "hmc") != nullptr)
    list.add_chain_inputs(
        get_arg_val<std::string>(parser, "method", "sample", "algorithm",
                                 "hmc", "metric_file"),
        "metric_file", n, first_id);

  if (selected(parser, "generate_quantities")) {
    const auto stem_suffix = file::get_basename_suffix(
        get_arg_val<std::string>(parser, "method", "generate_quantities",
                                 "fitted_params"));
    // Other names are refused before anything is read.
    if (stem_suffix.second == ".csv")
      for (const std::string& name : file::make_input_filenames(
               stem_suffix.first, stem_suffix.second, n, first_id))
        list.add_input(name, "fitted_params");
  }
  if (selected(parser, "laplace"))
    list.add_input(get_arg_val<std::string>(parser, "method", "laplace", "mode"),
                   "mode");
  // Both arguments are passed on whichever is set; add_input() drops an empty one.
  if (selected(parser, "log_prob")) {
    list.add_input(get_arg_val<std::string>(parser, "method", "log_prob",
                                            "constrained_params"),
                   "constrained_params");
    list.add_input(get_arg_val<std::string>(parser, "method", "log_prob",
                                            "unconstrained_params"),
                   "unconstrained_params");
  }
  return list.files;
}

}  // namespace cmdvelk
