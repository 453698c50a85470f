/*
 * Turns the text of a network file into lists of reach and join statements, and writes such a text
 * back with other decks in it. The text is cut into lines, each line into words that remember
 * their columns, and a reader picks the statement by its first word. A statement that fails adds
 * one finding and nothing to the lists, and reading goes on with the next line. Rewriting reads
 * the text the same way, drops the findings and uses the remembered columns to replace just the
 * deck.
 */
#include "engine/network/network_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "records/record.h"

namespace halveron::engine {

namespace {

// Blank lines are kept as empty strings, so that line n of the file stays at index n - 1. A line
// end at the end of the text adds no further line, and empty text gives no lines.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The words of a line up to its comment, with their columns.
std::vector<NetworkWord> words_of(const std::string& line) {
  // The first '!' ends the statement wherever it stands, even inside a word, so a deck path cannot
  // contain one.
  const std::size_t comment = line.find('!');
  const std::size_t end = comment == std::string::npos ? line.size() : comment;
  std::vector<NetworkWord> words;
  std::size_t k = 0;
  while (k < end) {
    while (k < end && blank(line[k])) ++k;
    if (k == end) break;
    const std::size_t first = k;
    while (k < end && !blank(line[k])) ++k;
    words.push_back({line.substr(first, k - first), static_cast<int>(first) + 1});
  }
  return words;
}

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast matters: toupper is undefined for a negative char, which a non-ASCII byte may be.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool read_mile(const std::string& text, float& mile) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, mile);
  // The whole word must be used up, so "12.5mi" fails although 12.5 was read from it. from_chars
  // also accepts "inf" and "nan", which the last test turns away. A negative mile passes here.
  return ec == std::errc() && ptr == end && std::isfinite(mile);
}

class Reader {
 public:
  Reader(NetworkFile& out, const std::string& file, std::vector<Finding>& findings)
      : out_(out), file_(file), findings_(findings) {}

  void statement(int number) {
    const std::string& line = out_.lines[static_cast<std::size_t>(number - 1)];
    const std::vector<NetworkWord> words = words_of(line);
    if (words.empty()) return;
    // The error methods take their line number and line text from here, so it must be set before
    // any of them is called.
    line_ = number;
    const std::string keyword = upper(words[0].text);
    if (keyword == "REACH") {
      reach(line, words);
    } else if (keyword == "JOIN") {
      join(words);
    } else {
      error(words[0], "unknown statement " + quoted(words[0].text) + " (REACH NAME DECK or JOIN TRIBUTARY INTO MAIN AT MILE)");
    }
  }

 private:
  static std::string quoted(std::string_view text) {
    std::string out(1, '\'');
    out.append(text).push_back('\'');
    return out;
  }

  void error(int column, int length, std::string message) {
    findings_.push_back({file_, line_, column, std::max(1, length), Severity::error, std::move(message),
                         out_.lines[static_cast<std::size_t>(line_ - 1)]});
  }
  void error(const NetworkWord& w, std::string message) { error(w.column, w.length(), std::move(message)); }
  // A word missing at the end of the statement: the caret just after its last word.
  void missing(const NetworkWord& last, std::string message) {
    // One blank is left after the last word: for "REACH" alone in column 1 the caret stands in
    // column 7, where the next word would begin.
    error(last.column + last.length() + 1, 1, std::move(message));
  }

  // Makes the finding itself when the name is bad, so the callers only have to return.
  bool name(const NetworkWord& w, const char* what) {
    if (valid_reach_name(w.text)) return true;
    error(w, std::string(what) + " name " + quoted(w.text) +
                 " is not 1 to 10 letters, digits, '_' or '-' (the label columns of a deck's cards)");
    return false;
  }

  void reach(const std::string& line, const std::vector<NetworkWord>& words) {
    if (words.size() < 2) return missing(words[0], "REACH needs a name and a deck: REACH NAME DECK");
    if (words.size() < 3) return missing(words[1], "REACH " + words[1].text + " needs a deck: REACH NAME DECK");
    if (!name(words[1], "the reach")) return;
    // The deck is the rest of the statement, so that a path may hold blanks.
    const std::size_t first = static_cast<std::size_t>(words[2].column - 1);
    // Taken from the line and not joined from the words, so the blanks inside a path stay as
    // written. In "REACH MAIN my deck.dat" the words of the deck start in columns 12 and 15, which
    // gives first 11, end 22 and the text "my deck.dat".
    const std::size_t end = static_cast<std::size_t>(words.back().column - 1 + words.back().length());
    out_.reaches.push_back({line_, words[1], {line.substr(first, end - first), words[2].column}});
  }

  void join(const std::vector<NetworkWord>& words) {
    static const char* const kForm = ": JOIN TRIBUTARY INTO MAIN AT MILE";
    // Positions 2 and 4 are the keywords INTO and AT.
    const char* const expected[] = {nullptr, "a tributary", "INTO", "the main reach", "AT", "a river mile"};
    // The size is tested before the word is read, and the first fault from the left ends the
    // statement with a single finding. INTO and AT match in any case, while the names keep the
    // case they were written in.
    for (std::size_t k = 1; k < 6; ++k) {
      if (words.size() <= k) return missing(words[k - 1], std::string("JOIN needs ") + expected[k] + kForm);
      if ((k == 2 || k == 4) && upper(words[k].text) != expected[k])
        return error(words[k], "expected " + std::string(expected[k]) + ", not " + quoted(words[k].text) + kForm);
    }
    if (words.size() > 6) return error(words[6], "text after the river mile" + std::string(kForm));
    if (!name(words[1], "the tributary") || !name(words[3], "the main reach")) return;
    JoinStatement j{line_, words[1], words[3], words[5], 0.0f};
    if (!read_mile(words[5].text, j.mile)) return error(words[5], "the river mile " + quoted(words[5].text) + " is not a number");
    out_.joins.push_back(std::move(j));
  }

  NetworkFile& out_;
  const std::string& file_;
  std::vector<Finding>& findings_;
  int line_ = 0;
};

}  // namespace

bool valid_reach_name(std::string_view name) {
  if (name.empty() || name.size() > static_cast<std::size_t>(kReachNameLength)) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

NetworkFile read_network_file(std::string_view text, const std::string& file, std::vector<Finding>& findings) {
  text = records::without_byte_order_mark(text);
  NetworkFile out;
  out.lines = split_lines(text);
  Reader reader(out, file, findings);
  // The reader looks its lines up in the result by number, so they have to be split before the
  // first call.
  for (int n = 1; n <= static_cast<int>(out.lines.size()); ++n) reader.statement(n);
  return out;
}

std::string with_reach_decks(std::string_view text, const std::vector<std::pair<std::string, std::string>>& decks,
                             const std::vector<std::string>& comments) {
  std::vector<Finding> ignored;
  NetworkFile file = read_network_file(text, "", ignored);
  for (const ReachStatement& r : file.reaches) {
    for (const auto& [name, deck] : decks) {
      if (name != r.name.text) continue;
      std::string& line = file.lines[static_cast<std::size_t>(r.line - 1)];
      // Column and length still refer to the line as read, because a line holds one statement at
      // most. The keyword, the name, the spacing and a comment after the deck are left alone.
      line.replace(static_cast<std::size_t>(r.deck.column - 1), r.deck.text.size(), deck);
    }
  }
  std::string out;
  for (const std::string& c : comments) out += c + "\n";
  for (const std::string& line : file.lines) out += line + "\n";
  return out;
}

}  // namespace halveron::engine
