#ifndef VELK_CMDLINE_GET_VAR_CONTEXT_HPP
#define VELK_CMDLINE_GET_VAR_CONTEXT_HPP

#include <velk/io/var_context.hpp>

#include <memory>
#include <string>
#include <vector>

// Data, initial-value and inverse-metric files read into data contexts:
// JSON for a name ending in ".json", R dump otherwise.
namespace cmdvelk {

// One file into one context; the empty name gives an empty context. A
// name that does not end in ".json" is read as R dump after a deprecation
// warning on standard error. Raises the error of file::safe_open for a
// file that cannot be opened, and the reader's error for bad content.
std::shared_ptr<velk::io::var_context> get_var_context(
    const std::string& file);

// One context per chain, in chain order. One chain reads `file` exactly as
// get_var_context does. Several chains share one empty context for the
// empty name; otherwise each reads its own file (see
// per_chain_input_files) when the first chain's file exists, or all share
// the one context read from `file` itself.
std::vector<std::shared_ptr<velk::io::var_context>> get_vec_var_context(
    const std::string& file, unsigned int num_chains, unsigned int first_id);

// The inverse-metric files of metric_file, read as get_vec_var_context
// reads them, except that the "metric_type" member a saved metric file
// (save_metric) holds beside "inv_metric" is left unread: such a file can
// be given back. Data and initial-value files still refuse strings.
std::vector<std::shared_ptr<velk::io::var_context>> get_metric_contexts(
    const std::string& file, unsigned int num_chains, unsigned int first_id);

// The per-chain names get_vec_var_context looks for with several chains:
// the name cut at its last '.', "_<id>", and the suffix, which must be
// ".json" or ".R" (std::invalid_argument otherwise): inits.json gives
// inits_1.json, inits_2.json; inits.a.json gives inits.a_1.json, ...
std::vector<std::string> per_chain_input_files(const std::string& file,
                                               unsigned int num_chains,
                                               unsigned int first_id);

}  // namespace cmdvelk

#endif
