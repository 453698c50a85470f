#pragma once
// The one guard between the computation and everything that prints its numbers: after
// each step of a run, every junction and channel array is checked for infinities and
// NaN, so a deck whose values overflow 32-bit reals ends with an error instead of
// reaching the summary, the plot files or the profiles.

#include "model/model_state.h"
#include "model/run.h"
#include "model/state_arrays.h"

namespace halveron::model {

// The first element 1..count of `values` that is an infinity or NaN, or 0.
int first_non_finite(const RealArray& values, int count);

// Checks elements 1..n_junctions of every array in the order of kStateArrays, then the
// values the outputs derive from them (river kilometres, total nitrogen); at the first
// value that is not finite, counts one error and writes
// " ***** NUMERIC OVERFLOW IN <name> AT JUNCTION <j>", report then window.
// `group_step` scans only the arrays a constituent group writes: every other one was checked
// after the step that wrote it last, so the first value found is the same.
enum class CheckedArrays { all, group_step };
void check_state_numbers(const ModelState& s, Run& run, int& nerror, CheckedArrays which = CheckedArrays::all);

}  // namespace halveron::model
