/*
 * Declares the string setting that names the profiling table, profile.csv by default;
 * write_profile_file in command.cpp opens that path only when the run has collected profiles.
 */
#ifndef VELK_CMDLINE_ARGUMENTS_ARG_PROFILE_FILE_HPP
#define VELK_CMDLINE_ARGUMENTS_ARG_PROFILE_FILE_HPP

#include <velk/cmdline/singleton_argument.hpp>

#include <string>

namespace cmdvelk {

// The profiling table's file.
class arg_profile_file : public singleton_argument<std::string> {
 public:
  arg_profile_file()
      : singleton_argument<std::string>(
            "profile_file", "File to store profiling information",
            "profile.csv", "profile.csv",
            "Valid path and write access to the folder") {}
};

}  // namespace cmdvelk

#endif
