/*
 * Sorts the words of a command line into input names and option values, and turns value texts into
 * checked numbers, sizes and choices. The parser looks option words up in the caller's table,
 * whose arity decides whether a value is taken and whether a repeat is refused, and stores the
 * texts unconverted in Arguments. A command then passes each text to the conversion it needs.
 * Failures travel as false plus a message in the caller's string, and the conversions build theirs
 * with invalid_value() so that refusals read alike.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

namespace halveron::cli {

namespace {

std::string in_quotes(std::string_view text) {
  std::string q(1, '\'');
  return q.append(text).append(1, '\'');
}

const OptionSpec* find_option(std::span<const OptionSpec> options, std::string_view name) {
  for (const OptionSpec& o : options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// A word that reads as an option: two dashes, or one dash and a letter ("-x"); "-1" and "-"
// are values.
bool looks_like_option(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  return word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])) != 0;
}

template <typename T>
bool whole_text(std::string_view text, T& value) {
  // from_chars stops at the first character it cannot use and still reports success, so ptr must
  // have reached the end: "12x" yields 12 with ptr on the x and is refused. It skips no leading
  // blanks and takes no plus sign, so " 5" and "+5" fail.
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

std::string number_text(double v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

template <typename T>
std::string whole_range(T low, T high) {
  return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

template <typename T>
bool checked_whole(std::string_view option, std::string_view text, T low, T high, T& value, std::string& error,
                   std::string_view range) {
  // The number is parsed into a local and copied out only when in range, so a refused text leaves
  // the caller's value as it was. A text too large for T fails in from_chars and gets the same
  // range message.
  T v{};
  if (whole_text(text, v) && v >= low && v <= high) {
    value = v;
    return true;
  }
  error = invalid_value(option, text, range.empty() ? whole_range(low, high) : std::string(range));
  return false;
}

}  // namespace

const std::string Arguments::kNone;

const std::string& Arguments::value(std::string_view option, const std::string& fallback) const {
  const auto it = values_.find(option);
  // back() has an element to return because add() alone creates entries and pushes a value at
  // once. An absent option gives the caller its own fallback by reference, so that string must
  // outlive the use of the result.
  return it == values_.end() ? fallback : it->second.back();
}

const std::vector<std::string>& Arguments::values(std::string_view option) const {
  static const std::vector<std::string> kEmpty;
  const auto it = values_.find(option);
  return it == values_.end() ? kEmpty : it->second;
}

bool parse_arguments(std::span<const std::string_view> words, std::span<const OptionSpec> options,
                     Arguments& args, std::string& error, bool deck_required, InputCount inputs) {
  bool options_end = false;  // after "--" every word is a DECK
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::string_view word = words[k];
    if (options_end || !looks_like_option(word)) {
      if (!args.deck.empty() && inputs == InputCount::one) {
        error = "more than one deck given (" + in_quotes(args.deck) + " and " + in_quotes(word) + ")";
        return false;
      }
      if (args.deck.empty()) args.deck = std::string(word);
      args.inputs.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    // The name ends at the first equals sign, so "--obs=JULY=july.obs" has the value
    // "JULY=july.obs". Without one, eq is npos and substr() returns the whole word.
    const std::size_t eq = word.find('=');
    const std::string_view name = word.substr(0, eq);
    const OptionSpec* spec = find_option(options, name);
    if (spec == nullptr) {
      error = "unknown option " + in_quotes(name);
      return false;
    }
    if (spec->arity == Arity::flag) {
      if (eq != std::string_view::npos) {
        error = std::string(name) + " takes no value";
        return false;
      }
      if (args.given(name)) {
        error = std::string(name) + " is given twice";
        return false;
      }
      args.add(name, {});
      continue;
    }
    std::string_view value;
    if (eq != std::string_view::npos) {
      value = word.substr(eq + 1);
    } else if (k + 1 < words.size() && !looks_like_option(words[k + 1])) {
      // Moving k past the value keeps the loop from reading it again as an input. A word that
      // looks like an option is left alone: in "--csv --force" the first has no value and is
      // refused below, while "--seed -1" takes "-1".
      value = words[++k];
    }
    if (value.empty()) {
      error = std::string(name) + " needs a value";
      return false;
    }
    if (spec->arity == Arity::single && args.given(name)) {
      error = std::string(name) + " is given twice";
      return false;
    }
    args.add(name, std::string(value));
  }
  if (deck_required && args.deck.empty()) {
    error = "no deck given";
    return false;
  }
  return true;
}

bool parse_arguments(int argc, char** argv, std::span<const OptionSpec> options, Arguments& args,
                     std::string& error, bool deck_required, InputCount inputs) {
  // min() keeps the start of the range within argv when argc is 0 or 1, which gives an empty word
  // list.
  const std::vector<std::string_view> words(argv + std::min(argc, 2), argv + argc);
  return parse_arguments(words, options, args, error, deck_required, inputs);
}

std::vector<OptionSpec> joined(std::initializer_list<std::span<const OptionSpec>> tables) {
  std::vector<OptionSpec> all;
  for (const auto& t : tables) all.insert(all.end(), t.begin(), t.end());
  return all;
}

std::string invalid_value(std::string_view option, std::string_view text, std::string_view range) {
  return "invalid value " + in_quotes(text) + " of " + std::string(option) + " (" + std::string(range) + ")";
}

bool whole_value(std::string_view option, std::string_view text, std::int64_t low, std::int64_t high,
                 std::int64_t& value, std::string& error, std::string_view range) {
  return checked_whole(option, text, low, high, value, error, range);
}

bool whole_value(std::string_view option, std::string_view text, int low, int high, int& value, std::string& error,
                 std::string_view range) {
  return checked_whole(option, text, low, high, value, error, range);
}

bool unsigned_value(std::string_view option, std::string_view text, std::uint64_t low, std::uint64_t high,
                    std::uint64_t& value, std::string& error, std::string_view range) {
  // from_chars of an unsigned type takes no sign, so "-1" is refused rather than wrapped.
  return checked_whole(option, text, low, high, value, error, range);
}

bool number_value(std::string_view option, std::string_view text, double low, double high, double& value,
                  std::string& error, std::string_view range) {
  double v = 0;
  // from_chars reads "inf" and "nan" as numbers, so isfinite() refuses them even when a bound is
  // infinite.
  if (whole_text(text, v) && std::isfinite(v) && v >= low && v <= high) {
    value = v;
    return true;
  }
  std::string described(range);
  if (described.empty()) {
    // An infinite bound means no limit on that side and is left out of the message: low 0 with
    // high infinite gives "a number 0 or above".
    const double inf = std::numeric_limits<double>::infinity();
    if (low == -inf && high == inf) described = "a number";
    else if (high == inf) described = "a number " + number_text(low) + " or above";
    else if (low == -inf) described = "a number " + number_text(high) + " or below";
    else described = "a number from " + number_text(low) + " to " + number_text(high);
  }
  error = invalid_value(option, text, described);
  return false;
}

bool choice_value(std::string_view option, std::string_view text, std::initializer_list<std::string_view> choices,
                  std::string& error) {
  if (std::find(choices.begin(), choices.end(), text) != choices.end()) return true;
  std::string listed;
  std::size_t k = 0;
  for (std::string_view c : choices) {
    listed += (k == 0 ? "" : k + 1 == choices.size() ? " or " : ", ") + std::string(c);
    ++k;
  }
  error = invalid_value(option, text, "use " + listed);
  return false;
}

bool size_value(std::string_view option, std::string_view text, int& width, int& height, std::string& error) {
  // The text is cut at the first x, so "800x600" becomes 800 and 600, and "800x600x2" fails
  // because "600x2" is not one number. The messages of the two inner checks are dropped for one
  // that describes the whole form.
  const std::size_t x = text.find('x');
  std::string ignored;
  if (x != std::string_view::npos && whole_value(option, text.substr(0, x), 100, 20000, width, ignored) &&
      whole_value(option, text.substr(x + 1), 100, 20000, height, ignored)) {
    return true;
  }
  error = invalid_value(option, text, "WxH, each from 100 to 20000 pixels");
  return false;
}

bool image_name(std::string_view path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png" || ext == ".bmp" || ext == ".pdf" || ext == ".svg";
}

std::string unknown_image_format(std::string_view path) {
  return "unknown image format of " + in_quotes(path) + " (use .png, .bmp, .pdf or .svg)";
}

bool jobs_value(std::string_view text, int& jobs, std::string& error) {
  return whole_value("--jobs", text, 0, kMaxJobs, jobs, error,
                     "a number of threads from 0 to 1024, 0: one per core");
}

// For a single deck the result is read from error, which must therefore be empty on entry. With no
// value at all, file stays as it was and the call succeeds.
bool take_obs(const std::vector<std::string>& values, bool study, std::string& file,
              std::vector<std::pair<std::string, std::string>>& named, std::string& error) {
  if (!study) {
    if (values.size() > 1) error = "--obs is given twice";
    if (values.size() == 1) file = values.front();
    return error.empty();
  }
  for (const std::string& v : values) {
    const std::size_t eq = v.find('=');
    // NAME and FILE must both have text: "=july.obs" has eq 0, and "JULY=" has eq 4 with size 5.
    // Only the first equals sign separates, so FILE may contain others.
    if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) {
      error = invalid_value("--obs", v, "NAME=FILE, NAME a deck or reach of the study");
      return false;
    }
    named.emplace_back(v.substr(0, eq), v.substr(eq + 1));
  }
  return true;
}

}  // namespace halveron::cli
