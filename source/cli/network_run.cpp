#include "cli/network_run.h"

#include "engine/files/files.h"
#include "engine/network/network_run.h"

namespace halveron::cli {

int run_network_command(const RunSetup& setup, const engine::Preferences& prefs, const std::string& profiles,
                        std::ostream& out, std::ostream& err) {
  engine::NetworkRunRequest rq;
  rq.network_path = setup.deck;
  engine::FileNames names;
  names.datafile = setup.deck;
  StreamSink window(out);
  rq.reach = command_line_request(prefs, names, setup, window);
  rq.jobs = setup.jobs;
  rq.window = &window;
  if (!profiles.empty()) rq.profiles_csv = engine::absolute_path(profiles);
  const engine::NetworkRunResult result = engine::run_network(rq);
  // Refused: every finding. Run: the warnings (the notes say only what a network does).
  const bool refused = engine::count(result.findings, engine::Severity::error) > 0;
  std::vector<engine::Finding> shown;
  for (const engine::Finding& f : result.findings)
    if (refused || f.severity == engine::Severity::warning) shown.push_back(f);
  if (!shown.empty()) (refused ? err : out) << engine::format_text(shown, setup.deck);
  if (!result.ok()) {
    err << "halveron run: " << result.message << '\n';
    return result.status == engine::AnalysisStatus::bad_request ? 2 : 1;
  }
  for (const std::string& line : engine::network_summary(result)) out << line << '\n';
  return 0;
}

}  // namespace halveron::cli
