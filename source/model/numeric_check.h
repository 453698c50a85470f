#pragma once
// The one guard between the computation and everything that prints its numbers: after
// each step of a run, every junction and channel array is checked for infinities and
// NaN, so a deck whose values overflow 32-bit reals ends with an error instead of
// reaching the summary, the plot files or the profiles.

#include <array>
#include <string_view>

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

struct NamedArray {
  std::string_view name;   // as the message prints it
  std::string_view field;  // the member's name
  RealArray ModelState::*array;
};

// Every real array of the model state: the network, the deck inputs, the hydraulics, the
// working arrays of a group, the predictions; so the first message names the earliest cause.
const std::array<NamedArray, 75>& model_arrays();

// The first element 1..count of `values` that is an infinity or NaN, or 0.
int first_non_finite(const RealArray& values, int count);

// Checks elements 1..n_junctions of every array in the order of model_arrays(), then the
// values the outputs derive from them (river kilometres, total nitrogen); at the first
// value that is not finite, counts one error and writes
// " ***** NUMERIC OVERFLOW IN <name> AT JUNCTION <j>", report then window.
// `group_step` leaves out the arrays only DATA and FLOW write: they were checked after those
// steps and a quality group does not change them, so the first value found is the same.
enum class CheckedArrays { all, group_step };
void NUMCK(const ModelState& s, Run& run, int& nerror, CheckedArrays which = CheckedArrays::all);

}  // namespace halveron::model
