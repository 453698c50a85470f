#include "model/numeric_check.h"

#include "model/messages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace halveron::model {

int first_non_finite(const RealArray& values, int count) {
  // A real is an infinity or NaN exactly when all its exponent bits are set. One pass that
  // the compiler vectorises tells whether there is any; only then is the first one sought.
  constexpr std::uint32_t kExponent = 0x7f800000u;
  count = std::min(count, RealArray::capacity());
  const float* v = values.data();
  std::uint32_t any = 0;
  for (int i = 0; i < count; ++i) any |= static_cast<std::uint32_t>((std::bit_cast<std::uint32_t>(v[i]) & kExponent) == kExponent);
  if (any == 0) return 0;
  for (int j = 1; j <= count; ++j)
    if (!std::isfinite(values[j])) return j;
  return 0;
}

namespace {

// The first junction whose value derived by `value` is not finite, or 0. A template, so that
// the derivation is inlined into the loop instead of called per junction.
template <class Value>
int first_non_finite_derived(const ModelState& s, Value value) {
  for (int j = 1; j <= s.n_junctions; ++j)
    if (!std::isfinite(value(j))) return j;
  return 0;
}

}  // namespace

void NUMCK(const ModelState& s, Run& run, int& nerror, CheckedArrays which) {
  if (s.n_junctions < 1 || s.n_junctions > kCapacity) return;  // no network set up yet
  // One error for the first value found: the earliest array names the cause, the others only
  // follow from it, and the run ends either way.
  auto overflow = [&](std::string_view name, int j) {
    ++nerror;
    messages::numeric_overflow(run, name, j);
  };
  const unsigned scanned = which == CheckedArrays::group_step ? kGroup : ~0u;
  for (const StateArray& a : kStateArrays) {
    if ((a.written_by & scanned) == 0) continue;
    if (int j = first_non_finite(s.*a.array, s.n_junctions)) return overflow(a.name, j);
  }
  // Values the outputs derive from the arrays as they write them: the river kilometres of the
  // plot files, the summary and the profiles, and the total nitrogen of the plot files.
  if (int j = first_non_finite_derived(s, [&](int k) { return s.junction_mile[k] * 1.609f; }))
    return overflow("RIVER KILOMETRE", j);
  if (int j = first_non_finite_derived(s, [&](int k) { return s.pred_nbod[k] + s.pred_no3[k]; }))
    return overflow("TOTAL NITROGEN", j);
}

}  // namespace halveron::model
