// halveron allocate: the largest concentrations of named point loads for which the DO meets
// its standard everywhere, printed, and written as a deck, a CSV table and a graph.

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "engine/analysis/allocation.h"
#include "engine/analysis/analysis_tables.h"
#include "engine/files/csv_text.h"
#include "engine/deck/deck_cards.h"
#include "engine/files/files.h"
#include "graphics/image_output.h"
#include "records/record.h"

namespace halveron::cli {

const char* const kAllocateUsage =
    "usage: halveron allocate DECK --load LABEL[,LABEL...] [--groups G[,G...]] [--standard MG_L]\n"
    "                         [--obs FILE] [--rule equal|each] [--mos PCT] [--min-factor F]\n"
    "                         [--max-factor F] [--out FILE.dat] [--csv FILE] [--plot FILE]\n"
    "                         [--force] [--jobs J]\n"
    "  The largest factor on the concentrations of the named loads (the label in columns 1-10\n"
    "  of their quality cards; LABEL@MILE where a label repeats) in the groups G (default CBOD\n"
    "  with NH3 or NBOD) for which the DO at every junction meets the standard: MG_L for the\n"
    "  whole river, or the DO standards of the measured-data file (--obs, default the file the\n"
    "  deck names after HALT). equal: one factor for all loads; each: every load on its own.\n"
    "  The factor is searched between --min-factor (default 0) and --max-factor (default 100);\n"
    "  --mos reduces it by PCT per cent. --out writes the deck with the allocated concentrations,\n"
    "  --csv the table (label,group,river_mile,flow_cfs,conc_before,conc_allowed,conc_with_mos,\n"
    "  load_before_lb_day,load_allowed_lb_day,load_with_mos_lb_day), --jobs the threads of each,\n"
    "  --plot the DO graph (PNG, BMP, PDF or SVG); an existing file only with --force, the deck\n"
    "  never. Exit status 0 allocated, 1 no allocation in the range or a deck that fails, 2 a\n"
    "  bad request.\n";

namespace {

struct AllocateOptions {
  std::string deck;
  std::string obs;
  std::string out, csv, plot;
  bool force = false;
  std::optional<float> standard;  // --standard: one value for the whole river
  engine::AllocationRequest request;
};

std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    items.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

bool number_of(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

bool integer_of(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}

// One option with its value; false, with the reason, when the value is not valid.
bool take_option(std::string_view arg, const std::string& value, AllocateOptions& o, std::string& error) {
  engine::AllocationRequest& q = o.request;
  double number = 0;
  const auto bad = [&] {
    error = "invalid value '" + value + "' of " + std::string(arg);
    return false;
  };
  if (arg == "--load") {
    q.loads = split_list(value);
    for (const std::string& l : q.loads) {
      if (l.empty()) return bad();
    }
  } else if (arg == "--groups") {
    q.groups = split_list(value);
  } else if (arg == "--standard") {
    if (!number_of(value, number)) return bad();
    o.standard = static_cast<float>(number);
  } else if (arg == "--rule") {
    if (value != "equal" && value != "each") return bad();
    q.rule = value == "each" ? engine::AllocationRule::each : engine::AllocationRule::equal;
  } else if (arg == "--mos") {
    if (!number_of(value, q.mos_percent)) return bad();
  } else if (arg == "--min-factor") {
    if (!number_of(value, q.min_factor)) return bad();
  } else if (arg == "--max-factor") {
    if (!number_of(value, q.max_factor)) return bad();
  } else if (arg == "--jobs") {
    if (!integer_of(value, q.jobs) || q.jobs < 0) return bad();
  } else if (arg == "--obs") {
    o.obs = value;
  } else if (arg == "--out") {
    o.out = value;
  } else if (arg == "--csv") {
    o.csv = value;
  } else if (arg == "--plot") {
    o.plot = value;
  } else {
    error = "unknown option '" + std::string(arg) + "'";
    return false;
  }
  return true;
}

bool is_image_name(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png" || ext == ".bmp" || ext == ".pdf" || ext == ".svg";
}

bool parse_allocate(int argc, char** argv, AllocateOptions& o, std::string& error) {
  for (int k = 2; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--force") {
      o.force = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      if (k + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      if (!take_option(arg, argv[++k], o, error)) return false;
    } else if (!o.deck.empty()) {
      error = "more than one deck given";
      return false;
    } else {
      o.deck = std::string(arg);
    }
  }
  if (o.deck.empty()) error = "no deck given";
  else if (o.request.loads.empty()) error = "--load LABEL[,LABEL...] is required";
  else if (!o.plot.empty() && !is_image_name(o.plot)) {
    error = "unknown image format of '" + o.plot + "' (use .png, .bmp, .pdf or .svg)";
  }
  return error.empty();
}

// Every file the command writes: never the deck, never an existing file unless forced.
bool outputs_allowed(const AllocateOptions& o, std::string& error) {
  for (const std::string* path : {&o.out, &o.csv, &o.plot}) {
    if (path->empty()) continue;
    if (engine::same_file(*path, o.deck)) {
      error = "will not write over the input deck " + o.deck;
      return false;
    }
    if (engine::file_exists(*path) && !o.force) {
      error = *path + " exists (--force replaces it)";
      return false;
    }
  }
  return true;
}

// The measured-data file: --obs, or the one the deck names after HALT, beside the deck.
// Without --standard it must be there and hold DO standards; with it, it only adds the
// measured data to the graph, so a missing default file is no error.
bool read_measured(AllocateOptions& o, const engine::Deck& deck, std::string& error) {
  std::string name = o.obs;
  std::string directory = std::filesystem::path(o.deck).parent_path().string();
  if (o.standard) o.request.standards = {engine::whole_river_standard(5, *o.standard)};
  if (name.empty()) {
    const engine::DeckCards cards = engine::DeckCards::parse(deck.text());
    const std::vector<int> overlay = cards.of_kind(engine::CardKind::overlay);
    if (!overlay.empty()) name = std::string(records::trimmed(records::fixed(cards.card(overlay[0]).text, 30)));
  } else {
    directory.clear();  // as given on the command line, already absolute
  }
  if (name.empty()) {
    if (o.standard) return true;
    error = "no DO standard: give --standard MG_L, or --obs FILE with DO standards (the deck names no measured-data file)";
    return false;
  }
  auto measured = std::make_shared<graphics::MeasuredData>();
  model::CollectingSink messages;
  graphics::ObsSource source;
  source.overlay_file = name;
  source.directory = directory;
  source.window = &messages;
  int nerror = 0;
  graphics::RDOBS(*measured, source, nerror);
  if (nerror > 0) {
    if (o.standard && o.obs.empty()) return true;
    error = "the measured-data file " + name + " cannot be read:\n" + messages.text();
    if (error.back() == '\n') error.pop_back();
    return false;
  }
  o.request.measured = measured;
  if (o.standard) return true;
  o.request.standards = engine::standards_of(*measured);
  for (const engine::Standard& s : o.request.standards) {
    if (s.record == 5) return true;
  }
  error = "the measured-data file " + name + " has no DO standard (STD 05 card): give --standard MG_L";
  return false;
}

// "binding" only where the standard holds with equality.
std::string point_line(const engine::BindingPoint& b) {
  return std::string(b.binds ? "binding" : "closest to the standard:") + " junction " + std::to_string(b.junction) + " at river mile " + engine::fixed_text(b.mile, 2) + ": DO " +
         engine::fixed_text(b.do_value, 3) + " mg/L against the standard " + engine::fixed_text(b.standard, 2) + " mg/L";
}

void print_result(const engine::AllocationResult& r, const AllocateOptions& o, std::ostream& out) {
  const engine::AllocationRequest& q = o.request;
  std::string groups;
  for (const std::string& g : r.groups) groups += (groups.empty() ? "" : ", ") + g;
  out << "ALLOCATION: " << r.before.title << '\n';
  out << "  rule " << (q.rule == engine::AllocationRule::equal ? "equal" : "each") << ", groups " << groups
      << ", margin of safety " << engine::fixed_text(q.mos_percent, 1) << " %, factors searched from "
      << engine::shortest_text(static_cast<float>(q.min_factor)) << " to " << engine::shortest_text(static_cast<float>(q.max_factor)) << '\n';
  engine::BindingPoint before = r.binding_before;
  before.binds = false;
  out << "  the deck as given, " << point_line(before) << '\n';
  const bool each = q.rule == engine::AllocationRule::each;
  for (const engine::LoadFactor& f : r.factors) {
    if (each) {
      out << "  " << f.load << ": own factor " << engine::fixed_text(f.own_factor, 4) << " (the other loads as in the deck; "
          << f.runs << " model runs, " << f.stopped << ")\n";
      out << "    " << point_line(f.binding) << '\n';
    } else {
      out << "  " << f.load << ": factor " << engine::fixed_text(f.factor, 4) << ", with the margin of safety "
          << engine::fixed_text(f.factor_with_mos, 4) << "; " << f.runs << " model runs, " << f.stopped << '\n';
    }
  }
  if (each) {
    out << "  together: every own factor times " << engine::fixed_text(r.common_fraction, 4) << " (" << r.combined_runs
        << " model runs, " << r.combined_stopped << ")\n";
    for (const engine::LoadFactor& f : r.factors) {
      out << "  " << f.load << ": combined factor " << engine::fixed_text(f.factor, 4) << ", with the margin of safety "
          << engine::fixed_text(f.factor_with_mos, 4) << '\n';
    }
  }
  out << "  " << point_line(r.binding) << '\n';
  out << "  with the margin of safety, " << point_line(r.binding_with_mos) << '\n';
  out << "  model runs in all: " << r.runs_made << "\n\n";
  char line[200];
  std::snprintf(line, sizeof line, "%-14s %-5s %8s %9s %10s %10s %10s %12s %12s %12s\n", "LOAD", "GROUP", "MILE",
                "FLOW CFS", "MG/L NOW", "ALLOWED", "WITH MOS", "LB/DAY NOW", "ALLOWED", "WITH MOS");
  out << line;
  for (const engine::AllocationRow& row : r.rows) {
    std::snprintf(line, sizeof line, "%-14s %-5s %8.2f %9.2f %10.4f %10.4f %10.4f %12.2f %12.2f %12.2f\n",
                  row.load.c_str(), row.group.c_str(), static_cast<double>(row.river_mile),
                  static_cast<double>(row.flow_cfs), static_cast<double>(row.conc_before),
                  static_cast<double>(row.conc_allowed), static_cast<double>(row.conc_with_mos), row.load_before,
                  row.load_allowed, row.load_with_mos);
    out << line;
  }
}

// The graph; the image writer replaces the target only with a complete picture.
bool write_plot(const std::string& path, const engine::AllocationResult& r, const engine::AllocationRequest& request,
                std::string& error) {
  return graphics::write_image(path, 1600, 1000,
                               [&](graphics::DrawingSurface& s) { engine::draw_allocation(r, request, s); }, error);
}

bool write_outputs(const AllocateOptions& o, const engine::AllocationResult& r, std::string& error) {
  if (!o.out.empty() && !engine::replace_file(o.out, r.deck_text)) {
    error = "cannot write " + o.out;
    return false;
  }
  if (!o.csv.empty() && !engine::replace_file(o.csv, engine::allocation_csv(r))) {
    error = "cannot write " + o.csv;
    return false;
  }
  return o.plot.empty() || write_plot(o.plot, r, o.request, error);
}

int status_of(engine::AnalysisStatus s) { return s == engine::AnalysisStatus::bad_request ? 2 : 1; }

}  // namespace

int allocate_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  AllocateOptions o;
  std::string error;
  if (!parse_allocate(argc, argv, o, error)) {
    err << "halveron allocate: " << error << '\n';
    return 2;
  }
  // Every path given on the command line is relative to where the command was started.
  for (std::string* path : {&o.deck, &o.obs, &o.out, &o.csv, &o.plot}) {
    if (!path->empty()) *path = engine::absolute_path(*path);
  }
  if (!outputs_allowed(o, error)) {
    err << "halveron allocate: " << error << '\n';
    return 2;
  }
  const std::optional<engine::Deck> deck = engine::Deck::read(o.deck, error);
  if (!deck) {
    err << "halveron allocate: " << error << '\n';
    return 2;
  }
  if (!read_measured(o, *deck, error)) {
    err << "halveron allocate: " << error << '\n';
    return 2;
  }
  const engine::AllocationResult result = engine::allocate(*deck, o.request);
  if (!result.ok()) {
    err << "halveron allocate: " << result.message << '\n';
    return status_of(result.status);
  }
  print_result(result, o, out);
  if (!write_outputs(o, result, error)) {
    err << "halveron allocate: " << error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace halveron::cli
