// Decks that no one wrote on purpose: each ends in the system's own message, or runs as its
// readable part says; none crashes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "robust_deck.h"

namespace {

using namespace robust_test;
using namespace std::string_literals;

// The sound river with one of its lines replaced.
std::string with_line(const std::string& from, const std::string& to) {
  std::string deck = River{}.text();
  // The text to replace must occur in the deck: otherwise find returns npos and replace throws
  // std::out_of_range, ending the test before any run. Only the first occurrence changes.
  const auto at = deck.find(from);
  return deck.replace(at, from.size(), to);
}

TEST(RobustDeck, UnintendedContentGetsTheSystemsMessage) {
  const River r;
  struct Case {
    const char* what;
    std::string deck;
    const char* message;  // a window line; empty when the run must end normally
  };
  const Case cases[] = {
      {"an empty deck", "", " ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER     0"},
      {"binary garbage", "\x7f" "ELF\x02\x01\x01\n\x89PNG\r\n\x1a\n\xff\xfe\x00\x01\n"s,
       " ***** FORMAT ERROR AT LINE NUMBER   2:"},
      {"NUL bytes in a number", with_line(r.net, "        0.       1\0.        0.        10"s),
       " ***** FORMAT ERROR AT LINE NUMBER   2:"},
      {"a tab in a number", with_line(r.net, "        0.\t     10.        0.        10"),
       " ***** FORMAT ERROR AT LINE NUMBER   2:"},
      {"non-ASCII digits", with_line(r.net, "        0.    \xef\xbc\x91\xef\xbc\x90.        0.        10"),
       " ***** FORMAT ERROR AT LINE NUMBER   2:"},
      {"a group code in lower case", with_line("\nFLOW\n", "\nflow\n"), " ***** PARAMETER flow AT LINE NO. 17 IS NOT VALID"},
      {"a deck cut off inside a group", River{}.text().substr(0, River{}.text().find("STOP\nCBOD")),
       " ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER    18"},
      // What reads fine must run fine.
      {"a title of non-ASCII letters, tabs and NUL bytes", with_line("ROBUST RIVER", "Rivi\xc3\xa8re S\xc3\xa8vre\t\0 km"s), ""},
      {"text beyond column 80 of every card",
       [] {
         std::string deck, line;
         // Each line is padded to 80 columns first, so the added text starts in column 81. The
         // river's text ends with a line end, so this loop reaches HALT as well.
         for (std::size_t at = 0, end; (end = River{}.text().find('\n', at)) != std::string::npos; at = end + 1) {
           line = River{}.text().substr(at, end - at);
           line.resize(80, ' ');
           deck += line + "1E39 ### garbage beyond the card\n";
         }
         return deck;
       }(),
       ""},
      {"a title of 50 MB", with_line("ROBUST RIVER", std::string(50u << 20, 'T')), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome out = run_text(c.deck);
    // The empty message needs its own branch, since find of an empty string succeeds on any window
    // text.
    if (*c.message == '\0') {
      EXPECT_EQ(out.nerror, 0) << out.window;
      EXPECT_TRUE(out.finite);
    } else {
      EXPECT_GT(out.nerror, 0);
      EXPECT_NE(out.window.find(c.message), std::string::npos) << out.window;
      EXPECT_NE(out.report.find(c.message), std::string::npos) << "the report tells it too";
    }
  }
}

TEST(RobustDeck, ALongTitleIsCutToItsCard) {
  // The title has 104 characters, with TAIL in columns 101 to 104. Searching for 80 T's between
  // two line ends pins the cut exactly: 79 or 81 would not match.
  const Outcome out = run_text(with_line("ROBUST RIVER", std::string(100, 'T') + "TAIL"));
  EXPECT_EQ(out.nerror, 0);
  EXPECT_NE(out.report.find("\n" + std::string(80, 'T') + "\n"), std::string::npos);
  EXPECT_EQ(out.report.find("TAIL"), std::string::npos);
}

}  // namespace
