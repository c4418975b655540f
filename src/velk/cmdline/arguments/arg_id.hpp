#ifndef VELK_CMDLINE_ARGUMENTS_ARG_ID_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_ID_HPP

#include <velk/cmdline/singleton_argument.hpp>

namespace cmdvelk {

// The id of the first chain or path.
class arg_id : public singleton_argument<int> {
 public:
  arg_id()
      : singleton_argument<int>("id", "Unique process identifier", 1, "1",
                                "id >= 0") {}

  bool is_valid(const int& value) override { return value >= 0; }
};

}  // namespace cmdvelk

#endif
