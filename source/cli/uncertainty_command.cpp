// halveron uncertainty: the command-line front end of the engine's uncertainty analysis.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "engine/files/files.h"
#include "engine/analysis/uncertainty_analysis.h"
#include "engine/analysis/uncertainty_report.h"
#include "graphics/graph_renderer.h"
#include "graphics/image_output.h"
#include "graphics/measured_data.h"
#include "records/record.h"

namespace halveron::cli {

const char* const kUncertaintyUsage =
    "usage: halveron uncertainty DECK --spec FILE [--runs N] [--method lhs|random|foea] [--seed S]\n"
    "                            [--jobs J] [--csv FILE] [--samples FILE] [--obs FILE]\n"
    "                            [--plot FILE [--record R] [--size WxH]] [--memory-mib M]\n"
    "  Runs DECK N times (2 to 1,000,000, default 1000) with every parameter of FILE, the\n"
    "  file of parameter distributions, changed at once, drawn by Latin hypercube (lhs, the\n"
    "  default) or at random from seed S (default 20261222), on J threads (default one per\n"
    "  core; the results do not depend on it); or, with foea, the first-order error analysis\n"
    "  from central differences. Prints the DO minimum's statistics, the probability of\n"
    "  falling below each DO standard of the measured-data file (--obs FILE, default the\n"
    "  file the deck names after HALT) and the parameters ranked by their effect.\n"
    "    --csv FILE      mean, sd and percentiles per junction and modelled quantity\n"
    "    --samples FILE  each run's parameter values, DO minimum and whether it ran clean\n"
    "    --plot FILE     the graph of record R (default 5) with the 5-95 % and 25-75 % bands\n"
    "                    and the median, W x H pixels (default 1600x1000), PNG, BMP, PDF or SVG\n"
    "    --memory-mib M  memory for exact percentiles (default 512); beyond it a sketch\n"
    "  Exit status 0 when done, 1 when more than half the runs failed or an output could not\n"
    "  be written, 2 for a bad command line or distributions file (nothing run). See\n"
    "  docs/uncertainty.md.\n";

namespace {

namespace fs = std::filesystem;

struct Request {
  std::string deck, distributions_file, csv, samples, plot, obs;
  std::string deck_as_given;  // for the graph's header
  int record = engine::kOxygenRecord;
  int width = 1600, height = 1000;
  engine::UncertaintyRequest analysis;
};

bool whole_number(const std::string& text, unsigned long long& value, unsigned long long low, unsigned long long high) {
  char tail = 0;
  return std::sscanf(text.c_str(), "%llu%c", &value, &tail) == 1 && text[0] != '-' && value >= low && value <= high;
}

// One option and its value; false, with the reason, for a value it cannot take.
bool take_option(std::string_view name, const std::string& value, Request& r, std::string& error) {
  unsigned long long n = 0;
  char tail = 0;
  bool ok = true;
  if (name == "--spec") r.distributions_file = value;
  else if (name == "--csv") r.csv = value;
  else if (name == "--samples") r.samples = value;
  else if (name == "--plot") r.plot = value;
  else if (name == "--obs") r.obs = value;
  else if (name == "--runs") ok = whole_number(value, n, 2, 1000000) && ((r.analysis.runs = n), true);
  else if (name == "--seed") ok = whole_number(value, n, 0, ~0ull) && ((r.analysis.seed = n), true);
  else if (name == "--jobs") ok = whole_number(value, n, 0, 1024) && ((r.analysis.jobs = static_cast<int>(n)), true);
  else if (name == "--memory-mib") ok = whole_number(value, n, 1, 1 << 20) && ((r.analysis.memory_budget = n << 20), true);
  else if (name == "--record") ok = whole_number(value, n, 1, graphics::kPlotRecords) && ((r.record = static_cast<int>(n)), true);
  else if (name == "--size") {
    ok = std::sscanf(value.c_str(), "%dx%d%c", &r.width, &r.height, &tail) == 2 && r.width >= 100 && r.height >= 100 &&
         r.width <= 20000 && r.height <= 20000;
  } else if (name == "--method") {
    if (value == "lhs") r.analysis.method = engine::UncertaintyMethod::lhs;
    else if (value == "random") r.analysis.method = engine::UncertaintyMethod::random;
    else if (value == "foea") r.analysis.method = engine::UncertaintyMethod::foea;
    else ok = false;
  } else {
    error = "unknown option '" + std::string(name) + "'";
    return false;
  }
  if (!ok) error = "invalid value '" + value + "' of " + std::string(name);
  return ok;
}

bool parse(int argc, char** argv, Request& r, std::string& error) {
  bool record_given = false, size_given = false;
  for (int k = 2; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg.substr(0, 2) != "--") {
      if (!r.deck.empty()) {
        error = "more than one deck given ('" + r.deck + "' and '" + std::string(arg) + "')";
        return false;
      }
      r.deck = r.deck_as_given = arg;
      continue;
    }
    if (k + 1 >= argc) {
      error = std::string(arg) + " needs a value";
      return false;
    }
    record_given = record_given || arg == "--record";
    size_given = size_given || arg == "--size";
    if (!take_option(arg, argv[++k], r, error)) return false;
  }
  if (r.deck.empty()) error = "no deck given";
  else if (r.distributions_file.empty()) error = "--spec FILE is required";
  else if ((record_given || size_given) && r.plot.empty()) error = "--record and --size need --plot FILE";
  return error.empty();
}

bool known_format(const std::string& path) {
  const std::size_t point = path.rfind('.');
  if (point == std::string::npos || path.find('/', point) != std::string::npos) return false;
  std::string ext = path.substr(point + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "png" || ext == "bmp" || ext == "pdf" || ext == "svg";
}

// Outputs must differ from each other and from every input: the program never writes over
// a file it reads.
bool check_outputs(Request& r, std::string& error) {
  for (std::string* p : {&r.deck, &r.distributions_file, &r.obs, &r.csv, &r.samples, &r.plot}) {
    if (!p->empty()) *p = engine::absolute_path(*p);
  }
  const std::vector<const std::string*> inputs = {&r.deck, &r.distributions_file, &r.obs};
  const std::vector<const std::string*> outputs = {&r.csv, &r.samples, &r.plot};
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i]->empty()) continue;
    for (const std::string* in : inputs) {
      if (!in->empty() && (*in == *outputs[i] || engine::same_file(*in, *outputs[i]))) {
        error = "will not write over the input file " + *in;
        return false;
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (*outputs[j] == *outputs[i]) {
        error = "two outputs name the same file " + *outputs[i];
        return false;
      }
    }
  }
  if (!r.plot.empty() && !known_format(r.plot)) {
    error = "unknown image format of '" + r.plot + "' (use .png, .bmp, .pdf or .svg)";
    return false;
  }
  return true;
}

// Main-window lines of the measured-data reader go to the standard output.
class StreamSink : public model::MessageSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void line(std::string_view text) override { out_ << text << '\n'; }

 private:
  std::ostream& out_;
};

// The measured-data file the deck names on the line after HALT, blank when it names none.
std::string overlay_name(const std::string& deck) {
  std::size_t at = 0;
  while (at < deck.size()) {
    std::size_t end = deck.find('\n', at);
    if (end == std::string::npos) end = deck.size();
    if (deck.compare(at, 4, "HALT") == 0) {
      if (end >= deck.size()) return {};
      std::size_t next = deck.find('\n', end + 1);
      std::string line = deck.substr(end + 1, (next == std::string::npos ? deck.size() : next) - end - 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return std::string(records::trimmed(line.substr(0, 30)));
    }
    at = end + 1;
  }
  return {};
}

// The measured data: --obs FILE, which must be readable, or the file the deck names, whose
// problems are reported and leave the analysis without standards.
bool read_measured(const Request& r, const engine::Deck& deck, graphics::MeasuredData& obs, std::ostream& out,
                   std::string& error) {
  StreamSink window(out);
  graphics::ObsSource source;
  source.window = &window;
  source.overlay_file = r.obs.empty() ? overlay_name(deck.text()) : r.obs;
  source.directory = fs::path(r.deck).parent_path().string();
  int nerror = 0;
  graphics::RDOBS(obs, source, nerror);
  if (nerror > 0 && !r.obs.empty()) {
    error = "cannot use the measured-data file " + r.obs;
    return false;
  }
  return true;
}

bool write_text(const std::string& path, const std::string& text, std::ostream& err) {
  if (path.empty() || engine::replace_file(path, text)) return true;
  err << "halveron uncertainty: cannot write " << path << '\n';
  return false;
}

bool write_plot(const Request& r, const engine::UncertaintyResult& result, const graphics::MeasuredData& obs,
                std::ostream& err) {
  if (r.plot.empty()) return true;
  auto g = std::make_unique<graphics::GraphicsState>();
  engine::fill_graph(result.base, *g);
  graphics::GraphOptions options;
  options.titlflag = options.dateflag = false;
  options.datafile = r.deck_as_given;
  const graphics::GraphOverlays overlays = engine::uncertainty_overlays(result, r.record);
  std::string error;
  if (graphics::write_image(
          r.plot, r.width, r.height,
          [&](graphics::DrawingSurface& s) { graphics::WINDRAW(r.record, *g, obs, options, s, overlays); }, error)) {
    return true;
  }
  err << "halveron uncertainty: " << error << '\n';
  return false;
}

// Reads everything the analysis needs; false, with the messages written, when anything is wrong.
bool prepare(Request& r, std::optional<engine::Deck>& deck, graphics::MeasuredData& obs, std::ostream& out,
             std::ostream& err) {
  std::string error;
  if (!check_outputs(r, error)) {
    err << "halveron uncertainty: " << error << '\n';
    return false;
  }
  deck = engine::Deck::read(r.deck, error);
  if (!deck) {
    err << "halveron uncertainty: " << error << '\n';
    return false;
  }
  std::vector<std::string> problems;
  std::optional<engine::ParameterDistributions> distributions = engine::read_distributions(r.distributions_file, problems);
  if (!distributions) {
    for (const std::string& p : problems) err << p << '\n';
    return false;
  }
  r.analysis.distributions = std::move(*distributions);
  if (!read_measured(r, *deck, obs, out, error)) {
    err << "halveron uncertainty: " << error << '\n';
    return false;
  }
  r.analysis.standards = engine::standards_of(obs);
  r.analysis.extra_record = r.plot.empty() ? 0 : r.record;
  return true;
}

}  // namespace

int uncertainty_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  Request r;
  std::string error;
  if (!parse(argc, argv, r, error)) {
    err << "halveron uncertainty: " << error << '\n';
    return 2;
  }
  std::optional<engine::Deck> deck;
  auto obs = std::make_unique<graphics::MeasuredData>();
  if (!prepare(r, deck, *obs, out, err)) return 2;

  const engine::UncertaintyResult result = engine::analyse_uncertainty(*deck, r.analysis);
  if (result.status == engine::AnalysisStatus::bad_request) {
    err << "halveron uncertainty: " << result.message << '\n';
    return 2;
  }
  if (result.status == engine::AnalysisStatus::deck_fails) {
    out << " ***** THE DECK'S OWN RUN ENDED WITH ERRORS: " << result.message << '\n';
    return 1;
  }
  out << engine::summary_text(result, r.analysis.distributions);
  if (!result.ok()) out << " ***** UNCERTAINTY ANALYSIS ENDED WITH ERRORS: " << result.message << '\n';
  bool written = write_text(r.csv, engine::statistics_csv(result), err);
  written = write_text(r.samples, engine::samples_csv(result, r.analysis.distributions), err) && written;
  written = write_plot(r, result, *obs, err) && written;
  return result.ok() && written ? 0 : 1;
}

}  // namespace halveron::cli
