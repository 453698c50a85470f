#pragma once
// A small reach deck for the tests of networks and studies.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace halveron::engine {

// A reach of `miles` miles in half-mile sections with a headwater flow and a load in each group
// given; `cards` are typed before the STOP of the flow group ("F") and of each group by code.
inline std::string reach_deck(const std::string& title, int miles, float head_flow, const std::vector<std::string>& groups,
                              std::map<std::string, std::string> cards = {}) {
  char line[96];
  std::string d = title + "\n";
  std::snprintf(line, sizeof line, "%10.1f%10.1f%10.1f%10d\n", 0.0, static_cast<double>(miles), 0.0, miles * 2);
  d += line;
  d += "DATA\nDEPTH              1\n    1            5.0       3.0\nWIDTH              1\n    1            5.0      60.0\n"
       "TEMP               1\n    1            5.0      24.0\nCDECAY             1\n    1            5.0       0.3\n"
       "SEDI               1\n    1            5.0       1.0\nSTOP\nFLOW\n";
  std::snprintf(line, sizeof line, "HEAD      %10.2f%10.2f\n", static_cast<double>(miles), static_cast<double>(head_flow));
  d += line + cards["F"] + "STOP\n";
  const std::map<std::string, float> head = {{"CBOD", 2.5f}, {"DO", 7.8f}, {"NO3", 1.5f}, {"TDS", 210.0f}};
  for (const std::string& g : groups) {
    std::snprintf(line, sizeof line, "HEAD      %10.2f%10.2f%10.3f\n", static_cast<double>(miles),
                  static_cast<double>(head_flow), static_cast<double>(head.at(g)));
    d += g + "\n" + line + cards[g] + "STOP\n";
  }
  return d + "HALT\n\n";
}

}  // namespace halveron::engine
