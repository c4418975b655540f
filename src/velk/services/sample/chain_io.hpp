#ifndef VELK_SERVICES_SAMPLE_CHAIN_IO_HPP
#define VELK_SERVICES_SAMPLE_CHAIN_IO_HPP

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>

namespace velk {
namespace services {
namespace internal {

// What each chain of a multi-chain service borrows from the caller, element
// i for chain i: the contexts and writers of the caller's per-chain
// vectors, whatever their element types. Vectors a service does not take
// stay empty.
struct chain_io {
  std::vector<const io::var_context*> init;
  std::vector<const io::var_context*> inv_metric;
  std::vector<callbacks::writer*> init_writer;
  std::vector<callbacks::writer*> sample_writer;
  std::vector<callbacks::writer*> diagnostic_writer;
  std::vector<callbacks::structured_writer*> metric_writer;
};

[[noreturn]] inline void throw_too_few(const char* what, std::size_t given,
                                       std::size_t num_chains) {
  throw std::invalid_argument(std::to_string(given) + " " + what +
                              " given for " + std::to_string(num_chains) +
                              " chains");
}

// The contexts behind the first num_chains pointers (shared or unique). A
// shorter vector or an empty pointer is the caller's error, reported
// before anything runs rather than read past.
template <class Pointer>
std::vector<const io::var_context*> borrow_contexts(
    const char* what, std::size_t num_chains,
    const std::vector<Pointer>& pointers) {
  if (pointers.size() < num_chains)
    throw_too_few(what, pointers.size(), num_chains);
  std::vector<const io::var_context*> contexts;
  contexts.reserve(num_chains);
  for (std::size_t i = 0; i < num_chains; ++i) {
    if (!pointers[i])
      throw std::invalid_argument(std::string(what) + ": none for chain " +
                                  std::to_string(i));
    contexts.push_back(&*pointers[i]);
  }
  return contexts;
}

// The first num_chains writers of the vector, as their interface Base.
template <class Base, class Writer>
std::vector<Base*> borrow_writers(const char* what, std::size_t num_chains,
                                  std::vector<Writer>& writers) {
  if (writers.size() < num_chains)
    throw_too_few(what, writers.size(), num_chains);
  std::vector<Base*> borrowed;
  borrowed.reserve(num_chains);
  for (std::size_t i = 0; i < num_chains; ++i) borrowed.push_back(&writers[i]);
  return borrowed;
}

// The contexts and writers every multi-chain service takes.
template <class InitContext, class InitWriter, class SampleWriter,
          class DiagnosticWriter>
chain_io borrow_chain_io(std::size_t num_chains,
                         const std::vector<InitContext>& init,
                         std::vector<InitWriter>& init_writer,
                         std::vector<SampleWriter>& sample_writer,
                         std::vector<DiagnosticWriter>& diagnostic_writer) {
  chain_io io;
  io.init = borrow_contexts("initial-value contexts", num_chains, init);
  io.init_writer = borrow_writers<callbacks::writer>("init writers", num_chains,
                                                     init_writer);
  io.sample_writer = borrow_writers<callbacks::writer>(
      "sample writers", num_chains, sample_writer);
  io.diagnostic_writer = borrow_writers<callbacks::writer>(
      "diagnostic writers", num_chains, diagnostic_writer);
  return io;
}

}  // namespace internal
}  // namespace services
}  // namespace velk

#endif
