/*
 * Cuts a file into numbered lines and decodes single cards by column layout, reporting what a
 * column reader would take differently from what the card seems to say. decode leads: it reads
 * each field, then looks for numbers cut by the boundary between two fields, then for numbers
 * beyond the last one. What these steps find goes through Findings, which adds the file name and
 * the card's text. Columns count from 1 with both ends included, and are turned into string
 * indices only where a character is fetched. The last two functions find the known word closest to
 * a misspelt one.
 */
#include "engine/check/check_support.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "records/layout.h"
#include "records/numbers.h"
#include "records/record.h"

namespace halveron::engine::check {

std::vector<Line> split_lines(const std::string& text) {
  std::vector<Line> lines;
  // The length lost with the byte order mark is where the text starts, so column 1 of the first
  // line is its first real character.
  std::size_t start = text.size() - records::without_byte_order_mark(text).size();
  int number = 0;
  // A final newline does not open another line: "A\nB\n" gives two lines, and "A\n\n" gives two
  // with the second empty.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({++number, std::move(line)});
    start = end + 1;
  }
  return lines;
}

void Findings::add(Severity severity, const Line& line, int column, int length, std::string message) {
  // Hushing drops warnings only; errors are recorded and counted regardless.
  if (severity == Severity::warning && hushed_) return;
  if (severity == Severity::error) ++errors_;
  // Line, column and length are held at 1 or more because the text report repeats characters
  // column - 1 and length - 1 times, and a 0 would turn into a huge count.
  out_.push_back({file_, std::max(1, line.number), std::max(1, column), std::max(1, length), severity,
                  std::move(message), line.text});
}

std::string Findings::unreadable(const Line& line) const {
  std::string text = unreadable_;
  const auto hash = text.find('#');
  if (hash != std::string::npos) text.replace(hash, 1, std::to_string(line.number));
  return text;
}

std::vector<records::LayoutField> fields_of(std::string_view layout_text, int offset) {
  std::vector<records::LayoutField> fields = records::layout_fields(layout_text);
  // The offset places a layout that starts part-way across the card: a field at column 1 with
  // offset 10 is read from column 11.
  for (records::LayoutField& f : fields) f.first += offset;
  return fields;
}

std::string field_range(const records::LayoutField& f) {
  return f.width == 1 ? "column " + std::to_string(f.first)
                      : "columns " + std::to_string(f.first) + "-" + std::to_string(f.last());
}

// The result is as wide as the range asked for, filled up with blanks where the card is short, so
// callers can treat a short card as a blank-filled one. Columns 2-4 of "AB" are "B" and two
// blanks. A range that starts below 1 or ends before it starts gives an empty string.
std::string columns(const std::string& text, int first, int last) {
  if (first < 1 || last < first) return {};
  std::string out(static_cast<std::size_t>(last - first + 1), ' ');
  const auto begin = static_cast<std::size_t>(first - 1);
  if (begin < text.size()) out.replace(0, std::min(out.size(), text.size() - begin), text, begin, out.size());
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which bytes above 127 can be.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Removes blanks only. A tab stays, as it is not a blank to the field checks either.
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string quoted(std::string_view text) {
  std::string out = "'";
  // A tab becomes one blank, so the quoted text keeps one character per column and a tab cannot
  // widen the message.
  for (char c : text) out += c == '\t' ? ' ' : c;
  return out + "'";
}

namespace {

bool is_blank(char c) { return c == ' '; }

// A number the readers would take from `text` as one value.
bool one_number(std::string_view text) {
  float value = 0;
  // Blank text is ruled out first: it is no number here, whatever parse_real makes of it.
  return text.find_first_not_of(' ') != std::string_view::npos && records::parse_real(text, 0, 0, value);
}

// Reads one field and reports at most one problem for it. A text field is returned as it stands,
// without a check of its content.
DecodedField read_field(Findings& findings, const Line& line, const std::string& card, const records::LayoutField& f,
                        std::string_view name) {
  DecodedField v;
  v.text = columns(card, f.first, f.last());
  v.blank = v.text.find_first_not_of(' ') == std::string::npos;
  if (f.kind == records::FieldKind::text) return v;
  // Looked for before the number is parsed, so that the message names the tab as the cause and
  // points at its own column: for a field from column 11 with a tab at index 3, column 14.
  const auto tab = v.text.find('\t');
  if (tab != std::string::npos) {
    v.ok = false;
    findings.error(line, f.first + static_cast<int>(tab), 1,
                   "a tab in " + field_range(f) + " (" + std::string(name) +
                       "): cards are read by column and a tab counts as one; replace it by blanks");
    return v;
  }
  std::int32_t integer = 0;
  v.ok = f.kind == records::FieldKind::integer ? records::parse_integer(v.text, integer)
                                               : records::parse_real(v.text, f.decimals, 0, v.real);
  if (f.kind == records::FieldKind::integer) {
    v.integer = integer;
    // An integer field fills `real` as well, so a caller can take the value from there for either
    // kind of number.
    v.real = static_cast<float>(integer);
  }
  if (!v.ok) {
    const std::string what = f.kind == records::FieldKind::integer ? "a whole number" : "a number";
    findings.error(line, f.first, f.width,
                   quoted(trim(v.text)) + " in " + field_range(f) + " (" + std::string(name) + ") is not " + what +
                       ": " + findings.unreadable(line));
  }
  return v;
}

// The run of non-blank columns around the boundary after column `end` (1-based).
void token_around(const std::string& card, int end, int& first, int& last) {
  // Grows outwards from the two columns at the boundary, both of which straddles has found
  // non-blank. With 123456 in columns 3-8 and the boundary after column 5, first becomes 3 and
  // last 8. The index first - 2 is the column left of first.
  first = end;
  while (first > 1 && !is_blank(card[static_cast<std::size_t>(first - 2)])) --first;
  last = end + 1;
  while (last < static_cast<int>(card.size()) && !is_blank(card[static_cast<std::size_t>(last)])) ++last;
}

bool non_blank_at(const std::string& card, int column) {
  const auto i = static_cast<std::size_t>(column - 1);
  // The column may lie beyond a short card, hence the bounds test. A tab at the boundary is not
  // taken as part of a number.
  return column >= 1 && i < card.size() && !is_blank(card[i]) && card[i] != '\t';
}

// A number whose digits run over the boundary after column `end`: the readers split it.
bool straddles(const std::string& card, int end, int& first, int& last) {
  if (!non_blank_at(card, end) || !non_blank_at(card, end + 1)) return false;
  token_around(card, end, first, last);
  const std::string left = columns(card, first, end), right = columns(card, end + 1, last);
  // A decimal point on each side means two numbers written without a gap, such as 1.50 beside
  // 2.75, not one number cut in two.
  const bool both_pointed = left.find('.') != std::string::npos && right.find('.') != std::string::npos;
  return one_number(columns(card, first, last)) && !both_pointed;
}

// Expects names and values to run parallel to the fields, as decode prepares them.
void check_boundaries(Findings& findings, const Line& line, const std::string& card,
                      const std::vector<records::LayoutField>& fields, const std::vector<std::string_view>& names,
                      const std::vector<DecodedField>& values) {
  for (std::size_t k = 0; k + 1 < fields.size(); ++k) {
    const records::LayoutField& a = fields[k];
    const records::LayoutField& b = fields[k + 1];
    if (a.kind == records::FieldKind::text || b.kind == records::FieldKind::text) continue;
    int first = 0, last = 0;
    // Only fields that touch can split a number between them. With fields in columns 1-5 and 6-10
    // and 123456 in columns 3-8, the run reads 123 and 456.
    if (b.first != a.last() + 1 || !straddles(card, a.last(), first, last)) continue;
    findings.error(line, first, last - first + 1,
                   "the number " + quoted(columns(card, first, last)) + " straddles " + field_range(a) + " (" +
                       std::string(names[k]) + ") and " + field_range(b) + " (" + std::string(names[k + 1]) +
                       "): the run reads " + quoted(trim(values[k].text)) + " and " + quoted(trim(values[k + 1].text)));
  }
}

// Beyond the last field: a number cut by the field's end, or a number the readers never see.
void check_past_end(Findings& findings, const Line& line, const std::string& card,
                    const records::LayoutField& last_field, std::string_view name) {
  const int end = last_field.last();
  int first = 0, last = 0;
  // Nothing reads the part beyond the last field, so this is a warning, whereas a number split
  // between two fields is an error.
  if (last_field.kind != records::FieldKind::text && straddles(card, end, first, last)) {
    findings.warning(line, end + 1, last - end,
                     "the number " + quoted(columns(card, first, last)) + " runs past column " + std::to_string(end) +
                         ": the run reads only " + quoted(trim(columns(card, last_field.first, end))) + " as " +
                         std::string(name));
    // Stops here so that the tail of the same number is not reported a second time as a number of
    // its own.
    return;
  }
  const std::string rest = card.size() > static_cast<std::size_t>(end) ? card.substr(static_cast<std::size_t>(end)) : "";
  const auto start = rest.find_first_not_of(" \t");
  if (start == std::string::npos) return;
  auto stop = rest.find_first_of(" \t", start);
  if (stop == std::string::npos) stop = rest.size();
  const std::string word = rest.substr(start, stop - start);
  // Only the first word after the fields is tested, so a number further on in a comment is not
  // reported.
  if (!one_number(word)) return;  // words after the fields are a comment
  // `start` counts from 0 within the rest of the card: with the last field ending at column 20 and
  // start = 2, the number begins at column 23.
  findings.warning(line, end + 1 + static_cast<int>(start), static_cast<int>(word.size()),
                   "the number " + quoted(word) + " past column " + std::to_string(end) +
                       " is not read: this card has no field there");
}

}  // namespace

// The values come back in layout order, one per field, even for fields that could not be read;
// those are reported and have ok false.
std::vector<DecodedField> decode(Findings& findings, const Line& line, std::string_view layout_text,
                                 const std::vector<std::string_view>& names, int offset, int cut) {
  // Fields and boundaries see the card only up to `cut`, so a field beyond it reads as blank. The
  // check past the last field gets the whole line instead, as it looks for what was left out.
  const std::string card = line.text.substr(0, std::min<std::size_t>(line.text.size(), static_cast<std::size_t>(cut)));
  const std::vector<records::LayoutField> fields = fields_of(layout_text, offset);
  std::vector<DecodedField> values;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    values.push_back(read_field(findings, line, card, fields[k], k < names.size() ? names[k] : "field"));
  }
  std::vector<std::string_view> all = names;
  // Brings the names to one per field, filling up with "field" or dropping extras, so that the
  // boundary check can index both lists alike.
  all.resize(fields.size(), "field");
  check_boundaries(findings, line, card, fields, all, values);
  if (!fields.empty()) check_past_end(findings, line, line.text, fields.back(), all.back());
  return values;
}

// Counts the fewest single slips that turn one word into the other: a character added, left out,
// replaced, or swapped with its neighbour. d[i][j] is the count for the first i characters of a
// and the first j of b, built up from the empty prefixes in row and column 0.
int slips(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap of neighbours counts as one slip: FLWO is 1 away from FLOW, where two replacements
      // would make it 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

// The word is upper-cased and the known words are compared as given, so these need to be in upper
// case to match.
std::string nearest(std::string_view word, const std::vector<std::string_view>& known) {
  const std::string w = upper(trim(word));
  if (w.empty()) return {};
  // Starts one above the largest distance accepted. Words at distance 3 may be collected on the
  // way, but the test after the loop then rejects them.
  int best = 3;
  std::vector<std::string_view> found;
  for (std::string_view k : known) {
    const int d = slips(w, k);
    if (d < best) {
      best = d;
      found.clear();
    }
    if (d == best && std::find(found.begin(), found.end(), k) == found.end()) found.push_back(k);
  }
  // Two slips in a word of three letters or fewer leave too little of it to suggest anything.
  if (best > 2 || (best == 2 && w.size() <= 3)) return {};
  // At most three words are offered, in the order of the known list, joined as "A or B" or "A, B
  // or C".
  if (found.size() > 3) found.resize(3);
  std::string out;
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (k > 0) out += k + 1 == found.size() ? " or " : ", ";
    out += std::string(found[k]);
  }
  return out;
}

}  // namespace halveron::engine::check
