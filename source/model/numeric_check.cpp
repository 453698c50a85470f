#include "model/numeric_check.h"

#include "model/messages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace halveron::model {

namespace {

// A real is an infinity or NaN exactly when all its exponent bits are set, that is when its
// bits without the sign, read as a signed integer, exceed those of the largest finite real.
inline bool beyond_finite(float x) {
  return static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(x) & 0x7fffffffu) > 0x7f7fffff;
}

// Whether any of the values is not finite: one pass without an early exit, which the compiler
// vectorises (and, where the processor has them, on its widest registers). Not under
// ThreadSanitizer: its instrumented resolver would run before the sanitizer's runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define HALVERON_WIDEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define HALVERON_WIDEST_VECTORS
#endif
HALVERON_WIDEST_VECTORS bool any_non_finite(const float* v, int count) {
  std::int32_t any = 0;
  for (int i = 0; i < count; ++i) any |= beyond_finite(v[i]) ? -1 : 0;
  return any != 0;
}

}  // namespace

int first_non_finite(const RealArray& values, int count) {
  count = std::min(count, RealArray::capacity());
  if (!any_non_finite(values.data(), count)) return 0;
  for (int j = 1; j <= count; ++j)
    if (!std::isfinite(values[j])) return j;
  return 0;
}

namespace {

// The first junction whose value derived by `value` is not finite, or 0. A template, so that
// the derivation is inlined into the loop instead of called per junction; the values are
// derived into a buffer first, so the test of the whole buffer is the vectorised one.
template <class Value>
int first_non_finite_derived(const ModelState& s, Value value) {
  RealArray derived;
  const int n = std::min(s.n_junctions, kCapacity);
  for (int j = 1; j <= n; ++j) derived[j] = value(j);
  return first_non_finite(derived, n);
}

}  // namespace

void check_state_numbers(const ModelState& s, Run& run, int& nerror, CheckedArrays which) {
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
