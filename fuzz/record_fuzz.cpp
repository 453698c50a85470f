// Arbitrary lines read with every layout of the code base, then written back with the
// same layout, and the same layout written with arbitrary values (NaN, infinities,
// denormals, huge integers and long texts included).
//
// Input: two bytes choose the layout, one byte the mode, the rest are the lines.

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "layout_scan.h"
#include "records/record.h"

namespace rec = halveron::records;
using halveron::fuzz::Kind;

namespace {

struct Known {
  std::string text;
  std::vector<halveron::fuzz::DataCode> codes;
};

const std::vector<Known>& known_layouts() {
  static const std::vector<Known> all = [] {
    std::vector<Known> out;
    for (auto& text : halveron::fuzz::scan_layouts(std::string(HALVERON_SOURCE_DIR) + "/source")) {
      if (!rec::layout_error(text).empty()) continue;  // the layout-scan test reports these
      out.push_back({text, halveron::fuzz::DataCodes(text, 64).codes()});
    }
    if (out.empty()) out.push_back({"(A80)", {{Kind::text, 80}}});
    return out;
  }();
  return all;
}

// The variables a read fills, held where the targets can point at them.
struct Variables {
  std::deque<std::int32_t> ints;
  std::deque<float> reals;
  std::deque<bool> logicals;
  std::deque<std::string> texts;
  std::vector<rec::Target> targets;
  std::vector<rec::Value> values;  // what the read left, in layout order

  void make(const std::vector<halveron::fuzz::DataCode>& codes, int rounds) {
    for (int r = 0; r < rounds; ++r) {
      for (const auto& c : codes) {
        switch (c.kind) {
          case Kind::text:
            texts.emplace_back();
            targets.emplace_back(rec::Text{&texts.back(), c.width > 0 ? c.width : 80});
            break;
          case Kind::integer: targets.emplace_back(&ints.emplace_back(0)); break;
          case Kind::real: targets.emplace_back(&reals.emplace_back(0.0f)); break;
          case Kind::logical: targets.emplace_back(&logicals.emplace_back(false)); break;
        }
      }
    }
  }
  void collect() {
    for (const auto& t : targets) {
      if (auto* p = std::get_if<std::int32_t*>(&t)) values.emplace_back(**p);
      else if (auto* f = std::get_if<float*>(&t)) values.emplace_back(**f);
      else if (auto* b = std::get_if<bool*>(&t)) values.emplace_back(**b);
      else values.emplace_back(std::string_view(*std::get<rec::Text>(t).value));
    }
  }
};

// Values of the layout's kinds taken straight from the input bytes.
std::vector<rec::Value> raw_values(const std::vector<halveron::fuzz::DataCode>& codes, const std::uint8_t* data,
                                   std::size_t size, std::string& text_pool) {
  std::vector<rec::Value> out;
  std::size_t at = 0;
  auto take4 = [&](void* into) {
    unsigned char b[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4 && at < size; ++k) b[k] = data[at++];
    std::memcpy(into, b, 4);
  };
  text_pool.assign(reinterpret_cast<const char*>(data), size);
  for (const auto& c : codes) {
    switch (c.kind) {
      case Kind::integer: { std::int32_t v; take4(&v); out.emplace_back(v); break; }
      case Kind::real: { float v; take4(&v); out.emplace_back(v); break; }
      case Kind::logical: out.emplace_back(at < size && (data[at++] & 1) != 0); break;
      case Kind::text: {
        std::size_t n = at < size ? data[at++] : 0;
        std::size_t from = at < text_pool.size() ? at : text_pool.size();
        out.emplace_back(std::string_view(text_pool).substr(from, n));
        break;
      }
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto& all = known_layouts();
  const Known& k = all[(static_cast<std::size_t>(data[0]) << 8 | data[1]) % all.size()];
  const std::uint8_t mode = data[2];
  std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  const rec::Layout& L = rec::layout(k.text);

  Variables vars;
  vars.make(k.codes, (mode & 2) ? 2 : 1);
  rec::ReadStatus status;
  if (mode & 1) {
    status = rec::read_internal(L, text.substr(0, text.find('\n')), vars.targets);
  } else {
    rec::StringLines lines(text);
    status = rec::read(L, lines, vars.targets);
  }
  for (auto& t : vars.texts) {
    (void)rec::trimmed(t);
    (void)rec::fixed(t, 30);
  }

  std::string out;
  if (status == rec::ReadStatus::ok) {
    vars.collect();
    rec::write(L, vars.values, out);
  }
  std::string pool;
  auto raw = raw_values(k.codes, data + 3, size - 3, pool);
  rec::write(L, raw, out);
  rec::write_free(raw, out);
  return 0;
}
