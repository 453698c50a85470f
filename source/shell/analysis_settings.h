#pragma once
// The desktop's memory of the analyses' last values for one deck: a small text file beside
// the deck (its name with ".analyses" added), one "key value" line each, a key repeated for
// the rows of a table. The first line marks the file as the program's own, so that a file
// of that name the user made is never written over.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halveron::shell {

inline constexpr std::string_view kSettingsHeader = "! HALVERON desktop: last values of the analyses of this deck";

class AnalysisSettings {
 public:
  // The settings in `text`; nullopt, with one "NAME:LINE: what is wrong" per problem, when the
  // header is missing or a line is not "key value".
  static std::optional<AnalysisSettings> parse(std::string_view text, const std::string& name,
                                               std::vector<std::string>& errors);
  std::string text() const;

  std::string value(std::string_view key, const std::string& fallback = {}) const;  // the first
  std::vector<std::string> values(std::string_view key) const;  // every line of the key, in order
  void set(std::string_view key, const std::string& value) { set_all(key, {value}); }
  void set_all(std::string_view key, const std::vector<std::string>& values);  // replaces them
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// "DECK.analyses" beside the deck.
std::string settings_path(const std::string& deck);

// The deck's settings: none when the file is missing; none, with `message` set, when it is
// unreadable, not the program's own, or damaged.
AnalysisSettings read_settings(const std::string& deck, std::string& message);

// Replaces the settings file as a whole; false, with the reason, when a file of that name is
// not the program's own or it cannot be written.
bool write_settings(const std::string& deck, const AnalysisSettings& settings, std::string& error);

// A number as the settings write it: the shortest text that reads back to the same double.
std::string number_text(double value);
// A whole text read as a finite number.
std::optional<double> number_of(std::string_view text);

}  // namespace halveron::shell
