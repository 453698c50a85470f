#pragma once
// The one command-line convention of every subcommand: `--opt value` or `--opt=value`, one
// DECK word (several for the analyses that take a study of decks and networks), an unknown option refused by its name, a single-valued option given once, a
// repeatable one (--set, --range, --load) as often as wanted, and every value that is out of
// its range refused with the range. The commands declare their options in a table and read
// the values through the checked conversions below; all refusals end with exit status 2.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halveron::cli {

enum class Arity {
  flag,      // --force: no value
  single,    // --runs N: one value, the option given at most once
  repeated,  // --set KEY=VALUE: every occurrence kept in order
};

// How many input words (decks or networks) a command takes: one, or a study of several.
enum class InputCount { one, several };

struct OptionSpec {
  std::string_view name;  // with its dashes, "--runs"
  Arity arity;
};

// The words of a command line after the subcommand's name, sorted by option.
class Arguments {
 public:
  std::string deck;  // the first word that is not an option; empty when none was given
  std::vector<std::string> inputs;  // every such word in order (one, unless InputCount::several)

  bool given(std::string_view option) const { return values_.count(std::string(option)) != 0; }
  // The value of a single-valued option, or `fallback` when it was not given.
  const std::string& value(std::string_view option, const std::string& fallback = kNone) const;
  // Every value of a repeatable option, in the order given.
  const std::vector<std::string>& values(std::string_view option) const;

  void add(std::string_view option, std::string value) { values_[std::string(option)].push_back(std::move(value)); }

 private:
  static const std::string kNone;
  std::map<std::string, std::vector<std::string>, std::less<>> values_;
};

// Sorts `words` by `options`. False, with the reason in `error`, for an unknown option (named
// as unknown wherever it stands), a value missing or given to a flag, a single-valued option
// given twice, a second DECK (unless `inputs` is several), or no DECK when `deck_required`.
bool parse_arguments(std::span<const std::string_view> words, std::span<const OptionSpec> options,
                     Arguments& args, std::string& error, bool deck_required = true, InputCount inputs = InputCount::one);
// The same for the words after argv[1], the subcommand's name.
bool parse_arguments(int argc, char** argv, std::span<const OptionSpec> options, Arguments& args,
                     std::string& error, bool deck_required = true, InputCount inputs = InputCount::one);

// The options of several tables as one (a command's own and those it shares).
std::vector<OptionSpec> joined(std::initializer_list<std::span<const OptionSpec>> tables);

// Checked conversions of an option's value: the whole text is one number in [low, high], or
// `error` says "invalid value 'TEXT' of OPTION (RANGE)". `range` describes the allowed values;
// empty, it is "a whole number from LOW to HIGH" or "a number from LOW to HIGH".
bool whole_value(std::string_view option, std::string_view text, std::int64_t low, std::int64_t high,
                 std::int64_t& value, std::string& error, std::string_view range = {});
bool whole_value(std::string_view option, std::string_view text, int low, int high, int& value,
                 std::string& error, std::string_view range = {});
bool unsigned_value(std::string_view option, std::string_view text, std::uint64_t low, std::uint64_t high,
                    std::uint64_t& value, std::string& error, std::string_view range = {});
bool number_value(std::string_view option, std::string_view text, double low, double high, double& value,
                  std::string& error, std::string_view range = {});
// One of `choices`; the message lists them.
bool choice_value(std::string_view option, std::string_view text, std::initializer_list<std::string_view> choices,
                  std::string& error);

// The threads of a command (--jobs J): 0 to 1024, 0 one per core.
inline constexpr int kMaxJobs = 1024;
bool jobs_value(std::string_view text, int& jobs, std::string& error);

// WxH, each from 100 to 20000 pixels (--size of the commands that draw).
bool size_value(std::string_view option, std::string_view text, int& width, int& height, std::string& error);

// A file name whose extension is one of the image formats drawn: .png, .bmp, .pdf, .svg (any case).
bool image_name(std::string_view path);
// "unknown image format of 'PATH' (use .png, .bmp, .pdf or .svg)"
std::string unknown_image_format(std::string_view path);

// "invalid value 'TEXT' of OPTION (RANGE)", for the checks a conversion above does not make.
std::string invalid_value(std::string_view option, std::string_view text, std::string_view range);

// The values of --obs: FILE of a single deck (once) into `file`, or NAME=FILE for a deck or
// reach of a study into `named`. False, with the message, for anything else.
bool take_obs(const std::vector<std::string>& values, bool study, std::string& file,
              std::vector<std::pair<std::string, std::string>>& named, std::string& error);

}  // namespace halveron::cli
