#include <velk/cmdline/output_group.hpp>

#include <velk/cmdline/held_file_buf.hpp>

namespace cmdvelk {

std::unique_ptr<held_file_stream> output_group::create(const std::string& name,
                                                       output_kind kind,
                                                       int sig_figs) {
  // The member's slot comes first: a stream that fails to be made leaves
  // no buffer behind that names a slot past the end.
  members_.push_back(nullptr);
  std::unique_ptr<held_file_stream> stream;
  try {
    stream = std::make_unique<held_file_stream>(*this, members_.size() - 1,
                                                name, kind);
  } catch (...) {
    members_.pop_back();
    throw;
  }
  members_.back() = &stream->buffer();
  // A file set up once results have begun holds nothing back.
  if (committed_) stream->buffer().commit();
  if (sig_figs >= 0) stream->precision(sig_figs);
  return stream;
}

void output_group::commit() {
  if (committed_) return;
  committed_ = true;
  for (held_file_buf* member : members_)
    if (member != nullptr) member->commit();
}

std::vector<std::string> output_group::close() {
  std::vector<std::string> failures;
  for (held_file_buf* member : members_)
    if (member != nullptr && !member->close())
      failures.push_back(member->failure());
  return failures;
}

}  // namespace cmdvelk
