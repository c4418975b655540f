/*
 * Registers each new stream's buffer under its index and, on the first commit, passes the commit
 * on to the buffers still registered.
 */
#include <velk/cmdline/output_group.hpp>

#include <velk/cmdline/held_file_buf.hpp>

namespace cmdvelk {

std::unique_ptr<std::ofstream> output_group::create(const std::string& name,
                                                    output_kind kind,
                                                    int sig_figs) {
  // The size before push_back is the index this buffer gets, the one that leave() must be given to
  // clear its slot.
  auto stream = std::make_unique<held_file_stream>(*this, members_.size(),
                                                   name, kind);
  members_.push_back(&stream->buffer());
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

}  // namespace cmdvelk
