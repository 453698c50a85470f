#pragma once
// A network of reaches read from its file and its decks, checked, and ready to run: which
// reach flows into which and where, the order from the headwaters to the outlet, and what a
// tributary's outflow adds to the reach it joins. Every problem of the network file and of the
// decks it names is a finding; a network with an error finding is not made.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/check/deck_check.h"
#include "engine/run/model_run.h"
#include "model/run.h"

namespace halveron::engine {

inline constexpr int kGroupFlags = 14;  // [1..13]: the flags of the constituent groups

// Where the concentration of one of MAIN's groups in a tributary's inflow comes from: the
// tributary's mouth, or a constant (MAIN's card labelled with the tributary's name, else 0).
struct InflowSource {
  bool from_tributary = false;
  float value = 0.0f;
};

struct NetworkJoin {
  int tributary = -1;  // the reach that flows in
  float mile = 0.0f;   // river mile of the reach it flows into
  std::array<InflowSource, kGroupFlags> groups{};  // by flag, for every group the reach models
};

struct NetworkReach {
  std::string name;
  std::string deck_path;  // the network file's folder joined with the deck as written
  std::string deck_text;  // as the network runs it: the cards standing for its tributaries
                          // turned into comments (line numbers unchanged)
  Deck deck = Deck::from_text("");  // deck_text read once, for the runs in memory
  int main = -1;          // the reach its mouth flows into; -1: the outlet
  float join_mile = 0.0f;
  int join_junction = 0;  // the junction of the reach below that the mouth flows into
  std::vector<NetworkJoin> inflows;  // its tributaries, in the order of their JOIN statements
  std::array<bool, kGroupFlags> modelled{};  // the groups of its deck
};

class Network {
 public:
  // Reads the network file at `path` and every deck it names, and checks them: the findings
  // of the network file, then those of each deck in its own file (its measured data and
  // sensitivity file too, as `halveron check` reads them). False when a finding is an error
  // or the network file cannot be read (then `error` says so and no finding is made).
  static bool load(const std::string& path, Network& out, std::vector<Finding>& findings, std::string& error);
  // The same from the network file's text, the decks read beside `path`.
  static bool load_text(const std::string& path, std::string_view text, Network& out, std::vector<Finding>& findings);

  const std::string& path() const { return path_; }
  const std::vector<NetworkReach>& reaches() const { return reaches_; }
  const NetworkReach& reach(int r) const { return reaches_[static_cast<std::size_t>(r)]; }
  int size() const { return static_cast<int>(reaches_.size()); }
  int find(std::string_view name) const;  // -1 when there is no such reach
  int outlet() const { return outlet_; }
  // Every reach after the reaches that flow into it; among those ready, file order.
  const std::vector<int>& order() const { return order_; }
  // The reaches from `reach` down to the outlet, both included.
  std::vector<int> path_to_outlet(int reach) const;

  // The point inflows of `reach`'s tributaries, from the mouths of their runs (`mouths[t]`,
  // indexed by reach, read for the reach's tributaries only).
  std::vector<model::AddedInflow> inflows_into(int reach, const std::vector<const Mouth*>& mouths) const;

 private:
  std::string path_;
  std::vector<NetworkReach> reaches_;
  std::vector<int> order_;
  int outlet_ = -1;
};

// A change for every reach (CODE) or for one (CODE@REACH), sorted into one list per reach, a
// reach's own after those of every reach. False, with the message, for an unknown reach or code.
bool changes_by_reach(const Network& network, const std::vector<ParameterChange>& changes,
                      std::vector<std::vector<ParameterChange>>& out, std::string& error);

// The check of a network file and every file it brings, as `halveron check RIVER.net` shows it.
// False, with the reason in `error`, when the network file cannot be read.
bool check_network(const std::string& path, std::vector<Finding>& findings, std::string& error);

// True for a path that names a network file (".net", in any case).
bool is_network_path(std::string_view path);

}  // namespace halveron::engine
