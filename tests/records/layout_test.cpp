/*
 * Tests the compiler of layout strings: which texts it accepts, what it says of malformed ones,
 * that equal texts share one compiled layout, and which card columns the fields cover. A second
 * part scans the program's own sources for layout literals and compiles what it finds. That scan
 * rests on small helpers that find a call, skip comments and resolve the string literal, and the
 * last test runs them on a sample file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/layout.h"
#include "records/record.h"

namespace halveron::records {
namespace {

TEST(Layout, WellFormed) {
  // Blanks and lower case are accepted, and the comma may be left out around a slash or after a P
  // scale factor. A doubled quote inside a literal stands for one quote.
  for (const char* text : {"()", "(I3)", " ( I3 , 2X ) ", "(1PE10.3)", "(1P,E10.3,0P,F6.2)", "(-1P,F8.3)",
                           "(/,/,124('*'),/,'PREDICTED FLOWS (CFS)',/,124('*'))", "(A)", "(A/A)", "(//A)",
                           "(I2.2,':',I2.2)", "(3(I2,2(A1)))", "('IT''S')", "(T35,F10.2)", "(i3,f5.1)", "('')"}) {
    EXPECT_EQ(layout_error(text), "") << text;
    EXPECT_TRUE(layout(text).valid()) << text;
  }
}

// The text in says is a part of the message, not the whole. A malformed layout still yields an
// object, whose valid() is false.
TEST(Layout, MalformedSaysWhat) {
  struct Case {
    const char* text;
    const char* says;
  };
  // Repeats multiply: 500 groups of 500 make 250000 items, which is over the limit. The deeply
  // nested row multiplies as well, but must be refused for its depth.
  const std::vector<Case> cases = {
      {"", "begin with '('"},        {"I3", "begin with '('"},      {"(I3", "missing ')'"},
      {"(I3))", "after the closing"}, {"(I3,)", "after ','"},        {"(X)", "nX"},
      {"(F10)", "Fw.d"},              {"(E10.)", "decimals"},        {"(Q5)", "unknown code 'Q'"},
      {"(I3 F5.1)", "unexpected 'F'"}, {"('abc)", "unterminated"},   {"(0(I3))", "repeat count of 0"},
      {"(I0)", "width of 0"},         {"(T0)", "column 0"},          {"(I)", "width after I"},
      {"(-1X)", "only before P"},     {"(I99999)", "too large"},     {"(500(500(I1)))", "too many items"},
      {"(I3.)", "minimum digits"},    {"(L)", "width after L"},      {"(2(2(2(2(2(2(2(2(2(2(2(2(2(2(2(2(2(2(2(2(2(I1))))))))))))))))))))))", "nested too deep"},
  };
  for (const auto& c : cases) {
    std::string error = layout_error(c.text);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    EXPECT_FALSE(layout(c.text).valid()) << c.text;
  }
}

// The lookup goes by content, not by address, so the same text in a std::string finds the same
// object. The reference must also stay good after another layout has been compiled, as first is
// used again at the end.
TEST(Layout, CompiledOnceAndCached) {
  const Layout& first = layout("(I7,F3.1)");
  std::string same = "(I7,F3.1)";
  EXPECT_EQ(&first, &layout(same));
  EXPECT_NE(&first, &layout("(I7,F3.2)"));
  EXPECT_EQ(first.compiled(), layout(std::string_view(same)).compiled());
}

// The columns a card's readers take each value from: skips, tabs and repeats move the column,
// literals are stepped over, scale factors move nothing, and a line break ends the card.
TEST(Layout, FieldsLieInTheColumnsTheReadersUse) {
  using K = FieldKind;
  struct Case {
    const char* text;
    std::vector<LayoutField> fields;
  };
  // In the T21 row the real takes columns 21 to 30 and L2 takes 31 and 32 without being listed, so
  // the integer starts at 33. In the row with the literal, the two colons fill columns 3 and 4,
  // and F5.1 after the slash is left out. A malformed layout has no fields.
  const Case cases[] = {
      {"(3F10.0,I10)", {{K::real, 1, 10, 0}, {K::real, 11, 10, 0}, {K::real, 21, 10, 0}, {K::integer, 31, 10, 0}}},
      {"(A8,2X,F10.3)", {{K::text, 1, 8, 0}, {K::real, 11, 10, 3}}},
      {"(I5,5X,2(F10.0))", {{K::integer, 1, 5, 0}, {K::real, 11, 10, 0}, {K::real, 21, 10, 0}}},
      {"(T21,1PE10.3,L2,I3)", {{K::real, 21, 10, 3}, {K::integer, 33, 3, 0}}},
      {"(I2,'::',I2/F5.1)", {{K::integer, 1, 2, 0}, {K::integer, 5, 2, 0}}},
      {"(Q5)", {}},
  };
  for (const Case& c : cases) {
    const std::vector<LayoutField>& got = layout_fields(c.text);
    // The sizes must agree before the loop indexes both lists, so a mismatch ends the test here.
    ASSERT_EQ(got.size(), c.fields.size()) << c.text;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].kind, c.fields[k].kind) << c.text << " field " << k;
      EXPECT_EQ(got[k].first, c.fields[k].first) << c.text << " field " << k;
      EXPECT_EQ(got[k].width, c.fields[k].width) << c.text << " field " << k;
      EXPECT_EQ(got[k].decimals, c.fields[k].decimals) << c.text << " field " << k;
    }
  }
}

// Every layout literal in the sources must compile, so a typo shows here rather than as
// "?LAYOUT?" in a report.
struct Found {
  std::string file;
  std::string text;
};

// The C++ string literal starting at `at` (its opening quote), escapes resolved, with
// adjacent literals joined; `at` moves past it.
std::string literal_at(const std::string& src, std::size_t& at) {
  std::string text;
  // One pass reads one literal. After its closing quote, blanks and line ends are skipped, so a
  // literal continued on the next line is joined; a comma or bracket ends the loop.
  while (at < src.size() && src[at] == '"') {
    for (++at; at < src.size() && src[at] != '"'; ++at) {
      char c = src[at];
      if (c == '\\' && at + 1 < src.size()) {
        // The character after the backslash is taken at once, so an escaped quote does not end the
        // literal. Apart from n and t it stands for itself.
        c = src[++at];
        if (c == 'n') c = '\n';
        else if (c == 't') c = '\t';
      }
      text.push_back(c);
    }
    ++at;
    while (at < src.size() && std::isspace(static_cast<unsigned char>(src[at]))) ++at;
  }
  return text;
}

bool in_line_comment(const std::string& src, std::size_t at) {
  // When no line end comes before the position, the search gives npos and the line starts at 0.
  std::size_t line_start = src.rfind('\n', at);
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  return src.substr(line_start, at - line_start).find("//") != std::string::npos;
}

std::vector<Found> layouts_in(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string src = buffer.str();
  std::vector<Found> found;
  for (std::size_t at = src.find("layout("); at != std::string::npos; at = src.find("layout(", at + 1)) {
    // The character before must not belong to a longer name: my_layout( is passed over, while
    // records::layout( counts. The cast is needed because isalnum is undefined for negative char
    // values.
    bool word = at == 0 || !(std::isalnum(static_cast<unsigned char>(src[at - 1])) || src[at - 1] == '_');
    // Seven is the length of "layout(", so open starts just after the bracket.
    std::size_t open = at + 7;
    while (open < src.size() && std::isspace(static_cast<unsigned char>(src[open]))) ++open;
    // Declarations and calls with a variable have no quote here and are skipped, as their text
    // can't be read from the source.
    if (!word || open >= src.size() || src[open] != '"' || in_line_comment(src, at)) continue;
    found.push_back({file.string(), literal_at(src, open)});
  }
  return found;
}

TEST(Layout, EveryLayoutInTheSourcesCompiles) {
  std::vector<Found> all;
  // HALVERON_SOURCE_DIR has to be a string literal, because it is joined to "/source" at compile
  // time.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(HALVERON_SOURCE_DIR "/source")) {
    auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    for (auto& f : layouts_in(entry.path())) all.push_back(std::move(f));
  }
  // An empty scan would pass the loop below without checking anything, so one layout known to be
  // in the sources must turn up.
  bool known = false;
  for (const auto& f : all) {
    EXPECT_EQ(layout_error(f.text), "") << f.file << ": " << f.text;
    known = known || f.text == "(' ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER ',I5)";
  }
  EXPECT_TRUE(known) << "the scan missed a layout of the deck reader; found " << all.size();
}

TEST(Layout, ScannerResolvesEscapes) {
  auto file = std::filesystem::path(testing::TempDir()) / "scan_sample.cpp";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is scanned. Of its four lines, the comment and my_layout must be skipped, which leaves two.
  // The first joins two literals and turns a doubled backslash into one.
  std::ofstream(file) << "auto& a = records::layout(\"('A\\\\B',\" \"I3)\");\n"
                         "// layout(\"(broken\")\n"
                         "auto& b = layout( \"('say \\\"hi\\\"')\");\n"
                         "auto& c = my_layout(\"x\");\n";
  auto found = layouts_in(file);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].text, "('A\\B',I3)");
  EXPECT_EQ(found[1].text, "('say \"hi\"')");
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace halveron::records
