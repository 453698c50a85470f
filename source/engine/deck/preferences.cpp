/*
 * Maps INI keys to members of Preferences through one table, and drives reading, writing and
 * overrides from it. Reading is lenient: apply_ini splits a line into key and value, finds the key
 * and passes the value to apply_line, which ignores an unusable one. An override is strict:
 * apply_override searches the same table but answers a bad value with a message. ini_text walks
 * the table from top to bottom, so the order of the entries is the order of the file.
 */
#include "engine/deck/preferences.h"

#include <variant>

#include "engine/files/files.h"

namespace halveron::engine {

using records::layout;
using records::trimmed;

// An override must match one of these exactly, case and inner blank included. The INI reader does
// not consult the list.
const char* const kColourNames[15] = {
    "black",     "bright blue", "bright cyan", "bright green", "bright magenta",
    "bright red", "bright yellow", "dark blue", "dark cyan",    "dark green",
    "dark magenta", "dark red",  "dark yellow", "light gray",  "dark gray",
};

namespace {

enum class Kind { path, logical, colour, report_letter, editor, extension };

// Kind and pointer type must agree: logical goes with bool, extension with int, the other kinds
// with std::string. A mismatch compiles, but std::get throws std::bad_variant_access when the
// entry is used.
struct Key {
  // Padded with blanks where shorter, as "editor  " is, because apply_ini compares all eight
  // characters.
  const char* name;  // 8 characters, as in the file
  Kind kind;
  std::variant<std::string Preferences::*, bool Preferences::*, int Preferences::*> member;
};

// Every key in file order.
const Key kKeys[] = {
    {"lastfile", Kind::path, &Preferences::lastfile},
    {"warnflag", Kind::logical, &Preferences::warnflag},
    {"lablflag", Kind::logical, &Preferences::lablflag},
    {"plotflag", Kind::logical, &Preferences::plotflag},
    {"viewflag", Kind::logical, &Preferences::viewflag},
    {"overflag", Kind::logical, &Preferences::overflag},
    {"titlflag", Kind::logical, &Preferences::titlflag},
    {"markflag", Kind::logical, &Preferences::markflag},
    {"wsldflag", Kind::logical, &Preferences::wsldflag},
    {"stndflag", Kind::logical, &Preferences::stndflag},
    {"dsatflag", Kind::logical, &Preferences::dsatflag},
    {"sgmtflag", Kind::logical, &Preferences::sgmtflag},
    {"dateflag", Kind::logical, &Preferences::dateflag},
    {"cbarflag", Kind::logical, &Preferences::cbarflag},
    {"listflag", Kind::logical, &Preferences::listflag},
    {"rptiflag", Kind::logical, &Preferences::rptiflag},
    {"rptfflag", Kind::logical, &Preferences::rptfflag},
    {"rptlflag", Kind::logical, &Preferences::rptlflag},
    {"rptcflag", Kind::logical, &Preferences::rptcflag},
    {"sensflag", Kind::logical, &Preferences::sensflag},
    {"deciflag", Kind::logical, &Preferences::deciflag},
    {"grafflag", Kind::logical, &Preferences::grafflag},
    {"voutflag", Kind::logical, &Preferences::voutflag},
    {"vsenflag", Kind::logical, &Preferences::vsenflag},
    {"fileflag", Kind::logical, &Preferences::fileflag},
    {"predcolr", Kind::colour, &Preferences::predcolr},
    {"markcolr", Kind::colour, &Preferences::markcolr},
    {"meascolr", Kind::colour, &Preferences::meascolr},
    {"stndcolr", Kind::colour, &Preferences::stndcolr},
    {"dsatcolr", Kind::colour, &Preferences::dsatcolr},
    {"sgmtcolr", Kind::colour, &Preferences::sgmtcolr},
    {"rptiflg1", Kind::report_letter, &Preferences::rptiflg1},
    {"rptiflg2", Kind::report_letter, &Preferences::rptiflg2},
    {"rptiflg3", Kind::report_letter, &Preferences::rptiflg3},
    {"rptfflg1", Kind::report_letter, &Preferences::rptfflg1},
    {"rptfflg2", Kind::report_letter, &Preferences::rptfflg2},
    {"editor  ", Kind::editor, &Preferences::editor},
    {"extnflag", Kind::extension, &Preferences::extnflag},
};

constexpr int kColourLength = 16;
// Must stay equal to the A200 field in the layout of apply_ini.
constexpr int kTextLength = 200;

// A value without its trailing blanks and carriage returns: a line end doubled by two
// conversions leaves a CR that a rewritten file would lose, so it never becomes part of a value.
std::string_view padded_value(std::string_view value) {
  // Leading blanks stay, and a value of nothing but blanks becomes empty. The result is a view
  // into the caller's text and must not outlive it.
  std::size_t end = value.size();
  while (end > 0 && (value[end - 1] == ' ' || value[end - 1] == '\r')) --end;
  return value.substr(0, end);
}

// Cuts first and trims afterwards, so blanks exposed by the cut go too: "bright red", six blanks
// and an "x", cut to 16, gives "bright red".
std::string cut(std::string_view value, int length) {
  return std::string(padded_value(value.substr(0, std::min<std::size_t>(value.size(), static_cast<std::size_t>(length)))));
}

// One INI line: only the letter opposite to a logical's default acts, so a value moved away
// from its default by one line is never moved back by a later one.
void apply_line(Preferences& p, const Key& key, const std::string& value) {
  // A separate untouched copy is needed because p may already have been changed by an earlier
  // line.
  static const Preferences defaults;
  const std::string_view v = padded_value(value);
  switch (key.kind) {
    case Kind::path:
      p.*std::get<std::string Preferences::*>(key.member) = std::string(v);
      break;
    case Kind::logical: {
      auto member = std::get<bool Preferences::*>(key.member);
      const bool default_value = defaults.*member;
      // warnflag defaults to true, so only "F" changes it; plotflag defaults to false, so only "T"
      // does. Other text, lower case included, is ignored.
      if (v == (default_value ? "F" : "T")) p.*member = !default_value;
      break;
    }
    case Kind::colour:
    case Kind::editor: {
      // Blank is judged on what would be kept: a colour of 16 blanks followed by other
      // characters would otherwise become an empty name, which a rewritten file loses.
      std::string kept = cut(value, key.kind == Kind::colour ? kColourLength : kTextLength);
      if (!kept.empty()) p.*std::get<std::string Preferences::*>(key.member) = std::move(kept);
      break;
    }
    case Kind::report_letter:
      // Unlike a colour or the editor, a blank here is stored and leaves the letter empty.
      p.*std::get<std::string Preferences::*>(key.member) = cut(value, 1);
      break;
    case Kind::extension: {
      // Read into a local first, so the member keeps its value when the text is no number or is
      // out of range.
      std::int32_t digit = 0;
      // Only the three extensions the file dialog offers; any other digit leaves the line unused.
      if (records::read_internal(layout("(I1)"), value, {&digit}) == records::ReadStatus::ok && digit >= 1 &&
          digit <= 3) {
        p.*std::get<int Preferences::*>(key.member) = digit;
      }
      break;
    }
  }
}

// With `padded` the name must have its full eight characters, as a file line gives it; without it
// "editor" finds "editor  ". Case counts either way. The pointer refers to the static table, and
// is null for an unknown key.
const Key* find_key(std::string_view name, bool padded) {
  for (const Key& key : kKeys) {
    if ((padded ? std::string_view(key.name) : trimmed(key.name)) == name) return &key;
  }
  return nullptr;
}

}  // namespace

// Copies five flags and leaves other members of RunSwitches at their own defaults, so a preference
// added for runs has no effect on them until it is copied here.
model::RunSwitches run_switches(const Preferences& p) {
  model::RunSwitches s;
  s.listflag = p.listflag;
  s.rptiflag = p.rptiflag;
  s.rptlflag = p.rptlflag;
  s.rptfflag = p.rptfflag;
  s.deciflag = p.deciflag;
  return s;
}

void apply_ini(Preferences& p, records::LineSource& lines) {
  // The key is columns 1 to 8, column 9 is skipped whatever it holds, and the value starts at
  // column 10, which is offset 9 in the path case below.
  static const auto& L = layout("(A8,1X,A200)");
  std::string line, key, value;
  while (lines.next(line)) {
    records::read_internal(L, line, {records::Text{&key, 8}, records::Text{&value, kTextLength}});
    const Key* k = find_key(key, true);
    if (k == nullptr) continue;
    // The deck path is taken whole, as write_preferences writes it: a cut path would name another deck.
    if (k->kind == Kind::path && line.size() > 9) value = line.substr(9);
    // Lines act in file order, so of two usable lines for the same colour the later one wins.
    apply_line(p, *k, value);
  }
}

// The '=' falls in the column that apply_ini skips, so the text reads back with the same layout.
// Values equal to their defaults are written too, for example "plotflag=F".
std::string ini_text(const Preferences& p) {
  std::string text;
  for (const Key& key : kKeys) {
    switch (key.kind) {
      case Kind::logical:
        records::write(layout("(A8,'=',L1)"), {key.name, p.*std::get<bool Preferences::*>(key.member)}, text);
        break;
      case Kind::extension:
        records::write(layout("(A8,'=',I1)"), {key.name, p.*std::get<int Preferences::*>(key.member)}, text);
        break;
      // Covers the kinds held as std::string. A new kind with another member type needs its own
      // case, or std::get throws here.
      default:
        records::write(layout("(A8,'=',A)"), {key.name, trimmed(p.*std::get<std::string Preferences::*>(key.member))},
                       text);
        break;
    }
  }
  return text;
}

Preferences read_preferences(const std::string& inifile, bool create_missing) {
  Preferences p;
  records::TextFile file;
  if (!file.open(inifile)) {
    // No line is applied on this path, so the caller gets the built-in defaults.
    if (create_missing) create_empty_file(inifile);
    return p;
  }
  apply_ini(p, file);
  file.close();
  return p;
}

bool write_preferences(const Preferences& p, const std::string& inifile) { return replace_file(inifile, ini_text(p)); }

// `p` changes only when the result is true, and `error` is written only when it is false, so a
// refused override leaves the preferences as they were.
bool apply_override(Preferences& p, std::string_view key_value, std::string& error) {
  // The first '=' separates, so a value may contain more of them: "lastfile=a=b.txt" sets the path
  // "a=b.txt".
  const std::size_t eq = key_value.find('=');
  if (eq == std::string_view::npos) {
    error = "expected KEY=VALUE, got '" + std::string(key_value) + "'";
    return false;
  }
  const std::string_view name = key_value.substr(0, eq);
  const std::string_view value = key_value.substr(eq + 1);
  const Key* key = find_key(name, false);
  if (key == nullptr || name.empty()) {
    error = "unknown preference '" + std::string(name) + "'";
    return false;
  }
  // Returns false itself, so a case can set the message and leave in one statement.
  auto bad = [&](const char* expected) {
    error = "bad value '" + std::string(value) + "' for " + std::string(name) + " (expected " + expected + ")";
    return false;
  };
  switch (key->kind) {
    case Kind::logical:
      if (value != "T" && value != "F") return bad("T or F");
      // Sets either state, so an override can bring back a default that the INI file had moved
      // away from.
      p.*std::get<bool Preferences::*>(key->member) = value == "T";
      return true;
    case Kind::extension:
      if (value != "1" && value != "2" && value != "3") return bad("1, 2 or 3");
      // The test above leaves exactly one digit, so '2' - '0' gives 2.
      p.*std::get<int Preferences::*>(key->member) = value[0] - '0';
      return true;
    case Kind::colour: {
      // Only the names the colour lists offer: any other name would draw black.
      std::string names;
      for (const char* c : kColourNames) {
        if (value == c) {
          p.*std::get<std::string Preferences::*>(key->member) = std::string(value);
          return true;
        }
        names += names.empty() ? "" : ", ";
        names += c;
      }
      // Reached only after the whole list was compared, so `names` is complete by now.
      error = "bad value '" + std::string(value) + "' for " + std::string(name) + " (expected one of: " + names + ")";
      return false;
    }
    case Kind::editor: {
      const int length = key->kind == Kind::colour ? kColourLength : kTextLength;
      // The length is taken before trimming, and a command that is too long is refused here, where
      // apply_line would cut it.
      if (trimmed(value).empty() || value.size() > static_cast<std::size_t>(length)) {
        return bad("a command");
      }
      p.*std::get<std::string Preferences::*>(key->member) = std::string(trimmed(value));
      return true;
    }
    case Kind::report_letter:
      // An empty value or a single blank passes and clears the letter.
      if (value.size() > 1) return bad("one character");
      p.*std::get<std::string Preferences::*>(key->member) = std::string(trimmed(value));
      return true;
    case Kind::path:
      // Any text is accepted, an empty one included, and trailing blanks stay until ini_text trims
      // them.
      p.*std::get<std::string Preferences::*>(key->member) = std::string(value);
      return true;
  }
  // Every case above returns, so this answers only for a kind that has no case.
  return bad("a value");
}

}  // namespace halveron::engine
