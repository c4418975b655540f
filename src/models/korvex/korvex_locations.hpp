#ifndef KORVEX_MODEL_KORVEX_LOCATIONS_HPP
#define KORVEX_MODEL_KORVEX_LOCATIONS_HPP

namespace korvex_model_namespace {

// The source position of every statement of korvex.velk, indexed by the
// statement a model operation is executing; a failing operation appends
// its entry to the exception's text.
//    0      before the first statement
//    1-8    declarations of the parameters and generated quantities
//    9-33   generated quantities
//   34-62   model block
//   63-73   data declarations and their sizes
//   74-85   the constants
//   86-96   sizes of the parameters and generated quantities
extern const char* const locations_array__[97];

}  // namespace korvex_model_namespace

#endif
