#ifndef VELK_SERVICES_ERROR_CODES_HPP
#define VELK_SERVICES_ERROR_CODES_HPP

namespace velk {
namespace services {

// Result codes of the services, after the BSD sysexits values.
struct error_codes {
  enum {
    OK = 0,
    USAGE = 64,     // the command line could not be parsed
    DATAERR = 65,   // fitted draws that cannot be used
    SOFTWARE = 70,  // the run failed once started
    CONFIG = 78     // the run cannot start: initial values, inverse metric,
                    // a model without generated quantities
  };
};

}  // namespace services
}  // namespace velk

#endif
