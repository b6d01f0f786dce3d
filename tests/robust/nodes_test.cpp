// (tests/robust/nodes_test.cpp)
// Several nodes of a board at once: 2, 4 and 8 real program processes,
// started together on one upload area and one FILES.BBS, each with its own
// list of files, so that most files are checked by more than one of them.
// Afterwards every graphic and every line of FILES.BBS is accounted for:
// none lost, none doubled, nothing left over, and every file of every list
// either reported or told about (a locked one retried first).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tests/robust/board.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

const int GroupsPerCount = 4;  // tests per node count, the rounds shared among them
const int RoundsInAll = 20;    // per node count under PIXVET_FULL_SWEEP
const int RoundsSampled = 4;   // per node count otherwise: one per test
const std::size_t ShownLines = 12;

struct NodeGraphic {
  std::string name;
  std::string bytes;
};

// Junk to cut, comments to strip (and junk), files that fail and go to BAD.
const std::vector<NodeGraphic>& node_graphics() {
  static const std::vector<NodeGraphic> graphics = [] {
    std::vector<NodeGraphic> out;
    for (int i = 1; i <= 3; ++i) {
      out.push_back({"J" + std::to_string(i) + ".GIF",
                     sound_gif(4, 2).data + std::string(size_t(40 * i), 'J')});
    }
    for (int i = 1; i <= 3; ++i) {
      Bytes gif = gif_screen("89a", 4, 2, GlobalTableOf4)
                      .append(gif_color_table(4))
                      .append(gif_extension(0xFE, "Caller comment " + std::to_string(i)))
                      .append(gif_image(0, 0, 4, 2))
                      .u8(0x3B);  // trailer
      out.push_back({"C" + std::to_string(i) + ".GIF", gif.data + std::string(size_t(i), 'c')});
    }
    for (int i = 1; i <= 2; ++i) {
      Bytes jpeg = jpeg_soi()
                       .append(jpeg_jfif(1, 2))
                       .append(jpeg_comment("Caller note " + std::to_string(i)))
                       .append(jpeg_dqt(0))
                       .append(jpeg_sof(0xC0, 8, 8, 8, 1))
                       .append(jpeg_flat_tables())
                       .append(jpeg_sos(1, jpeg_flat_scan(1)))
                       .append(jpeg_eoi());
      out.push_back({"N" + std::to_string(i) + ".JPG", jpeg.data});
    }
    for (int i = 1; i <= 3; ++i) {
      out.push_back({"B" + std::to_string(i) + ".GIF",
                     sound_gif(2, 2).data + std::string(size_t(10 * i), 'b')});
    }
    return out;
  }();
  return graphics;
}

std::vector<std::string> node_names() {
  std::vector<std::string> names;
  for (const NodeGraphic& g : node_graphics()) names.push_back(g.name);
  return names;
}

const BoardConfig& nodes_config() {
  static const BoardConfig config = {
      "Nodes",
      "GIF_STRIP_CMT Yes\nJPEG_STRIP_CMT Yes\n"
      "GIF_INFO_FMT (@WID@x@HGT@x@SCOL@)\nJPEG_INFO_FMT (@WID@x@HGT@ JPEG)\n",
      "rename",
      true,
      false,
      true};
  return config;
}

std::string nodes_description() {
  std::string text = "==== Nodes' upload area ====\r\n";
  int n = 0;
  for (const NodeGraphic& g : node_graphics()) {
    text += entry_line(g.name, 1000 + n, "02-03-96", ("Upload " + std::to_string(n)).c_str());
    if (n % 3 == 0) text += continuation("a second line");
    if (n % 4 == 1) text += entry_line("OTHER" + std::to_string(n) + ".ZIP", 7, "02-03-96", "zip");
    ++n;
  }
  return text + "\r\n==== end ====\r\n";
}

// A small random sequence, the same for the same round.
struct Draw {
  unsigned state;
  unsigned next(unsigned below) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % below;
  }
};

// The board and each node's configuration and list: each graphic in one to
// three lists, each list in its own order; node 1 also takes a wildcard.
Snapshot nodes_board(int nodes, int round, std::vector<std::vector<std::string>>* lists) {
  Snapshot files;
  for (const NodeGraphic& g : node_graphics()) files[upload_path(g.name)] = g.bytes;
  files[DescriptionPath] = nodes_description();
  Draw draw = {unsigned(round * 977 + nodes * 31 + 7)};
  lists->assign(std::size_t(nodes), {});
  for (const NodeGraphic& g : node_graphics()) {
    unsigned copies = 1 + draw.next(std::min(3u, unsigned(nodes)));
    std::vector<int> takers;
    while (takers.size() < copies) {
      int node = int(draw.next(unsigned(nodes)));
      if (std::find(takers.begin(), takers.end(), node) == takers.end()) takers.push_back(node);
    }
    for (int node : takers) (*lists)[std::size_t(node)].push_back("up/" + g.name);
  }
  (*lists)[0].push_back("up/J*.GIF");
  for (int node = 0; node < nodes; ++node) {
    std::vector<std::string>& list = (*lists)[std::size_t(node)];
    for (std::size_t i = list.size(); i > 1; --i)
      std::swap(list[i - 1], list[draw.next(unsigned(i))]);
    std::string text = "; node " + std::to_string(node + 1) + "\r\n";
    for (const std::string& line : list) text += line + "\r\n";
    const std::string id = std::to_string(node + 1);
    files["NODE" + id + ".LST"] = text;
    files["NODE" + id + ".CFG"] = config_text(nodes_config()) + "LOG_FILE NODE" + id + ".LOG\n";
  }
  return files;
}

std::vector<std::string> node_args(int node) {
  const std::string id = std::to_string(node + 1);
  return {"-CNODE" + id + ".CFG", "-F@NODE" + id + ".LST", std::string("-D") + DescriptionPath,
          "-Q"};
}

// One clean run on the board by a single node that lists every graphic,
// for each way a run may stop short of a step as well.
std::vector<Snapshot> reference_runs() {
  std::vector<BoardConfig> configs = {nodes_config()};
  for (const BoardConfig& variant : step_variants(nodes_config())) configs.push_back(variant);
  std::vector<Snapshot> runs;
  for (const BoardConfig& config : configs) {
    TempDir dir;
    Snapshot files;
    for (const NodeGraphic& g : node_graphics()) files[upload_path(g.name)] = g.bytes;
    files[DescriptionPath] = nodes_description();
    files["ALL.CFG"] = config_text(config);
    std::string list;
    for (const NodeGraphic& g : node_graphics()) list += "up/" + g.name + "\r\n";
    files["ALL.LST"] = list;
    put_snapshot(dir.path(), files);
    ProcessResult result = run_program_in(
        PIXVET_PROGRAM_PATH, {"-CALL.CFG", "-F@ALL.LST", std::string("-D") + DescriptionPath, "-Q"},
        dir.path());
    EXPECT_EQ(0, result.signal);
    runs.push_back(take_snapshot(dir.path()));
  }
  return runs;
}

struct NodeRun {
  int node;
  ProcessResult result;
  std::vector<std::string> list;
};

std::vector<NodeRun> run_nodes(const std::string& root, int nodes,
                               const std::vector<std::vector<std::string>>& lists) {
  TempDir consoles;
  int gate[2];
  if (pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (int node = 0; node < nodes; ++node) {
    children.push_back(start_program(PIXVET_PROGRAM_PATH, node_args(node), root, {},
                                     consoles.file("console" + std::to_string(node)), gate));
  }
  // Every node waits at the gate, so that they start at one moment.
  close(gate[0]);
  close(gate[1]);
  std::vector<NodeRun> runs;
  for (int node = 0; node < nodes; ++node) {
    runs.push_back(
        {node,
         wait_program(children[std::size_t(node)], consoles.file("console" + std::to_string(node))),
         lists[std::size_t(node)]});
  }
  return runs;
}

struct Counts {
  int retries = 0;    // "...retry" reports, over all nodes
  int processed = 0;  // report lines of graphics
};

// Every promise of the round that broke; counts what the nodes met.
std::vector<std::string> account(const Snapshot& before, const std::vector<Snapshot>& reference,
                                 const std::vector<NodeRun>& runs, const Snapshot& after,
                                 Counts* counts) {
  std::vector<std::string> broken;
  const std::vector<std::string> names = node_names();
  std::vector<ConsoleParts> parts;
  for (const NodeRun& run : runs) parts.emplace_back(run.result.console);

  for (const NodeRun& run : runs) {
    const std::string node = "node " + std::to_string(run.node + 1);
    if (run.result.signal != 0 || run.result.code >= 99) {
      broken.push_back(node + ": ended with code " + std::to_string(run.result.code) + ", signal " +
                       std::to_string(run.result.signal));
    }
    const ConsoleParts& p = parts[std::size_t(run.node)];
    const std::vector<std::string>& lines = p.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find("...retry ") != std::string::npos) ++counts->retries;
      // A file given up on was tried six times, each failure reported.
      const std::string gave_up = "   ERROR: Can't open/lock file '";
      if (lines[i].rfind(gave_up, 0) == 0) {
        const std::string path =
            lines[i].substr(gave_up.size(), lines[i].rfind('\'') - gave_up.size());
        int retries = 0;
        for (std::size_t j = 0; j < i; ++j) {
          if (lines[j].find("Can't open '" + path + "'...retry ") != std::string::npos) ++retries;
        }
        if (retries < 5) {
          broken.push_back(node + ": gave up on " + path + " after " + std::to_string(retries) +
                           " retries");
        }
      }
    }
    // Each file of its list is reported, or told about.
    for (const std::string& line : run.list) {
      if (line.find('*') != std::string::npos) continue;
      const std::string name = line.substr(line.find('/') + 1);
      if (p.reached(name)) {
        ++counts->processed;
      } else if (!p.told(name)) {
        broken.push_back(node + ": " + name + " is neither reported nor told about");
      }
    }
  }

  // Each graphic: under its name or its BAD name, not both, whole.
  for (const NodeGraphic& g : node_graphics()) {
    const std::string own = upload_path(g.name);
    const std::string bad = upload_path(bad_name(g.name));
    const bool at_own = after.count(own) != 0;
    const bool at_bad = after.count(bad) != 0;
    if (at_own == at_bad) {
      broken.push_back(g.name + (at_own ? ": both under its name and as BAD" : ": lost"));
      continue;
    }
    const std::string path = at_own ? own : bad;
    const std::string& bytes = after.at(path);
    bool known = path == own && bytes == g.bytes;
    bool done = false;
    for (const Snapshot& r : reference) {
      auto it = r.find(path);
      if (it != r.end() && it->second == bytes) known = true;
    }
    auto clean = reference[0].find(path);
    done = clean != reference[0].end() && clean->second == bytes;
    if (!known) broken.push_back(g.name + ": neither its old bytes nor a clean run's, at " + path);
    // A node that meets another at work waits for it: no step is left out.
    if (!done) broken.push_back(g.name + ": left unfinished at " + path);
  }

  // FILES.BBS: the other lines as they were; each entry rewritten once for
  // each node that handled the file (INFO_POS Last adds an information line
  // each time), naming the file as it is.
  auto description = after.find(DescriptionPath);
  if (description == after.end()) {
    broken.push_back(std::string(DescriptionPath) + ": lost");
    return broken;
  }
  std::vector<DescriptionPart> was = description_parts(before.at(DescriptionPath), names);
  std::vector<DescriptionPart> is = description_parts(description->second, names);
  std::map<std::string, std::string> clean_entries;
  for (const DescriptionPart& part : description_parts(reference[0].at(DescriptionPath), names)) {
    if (!part.graphic.empty()) clean_entries[part.graphic] = part.text;
  }
  if (was.size() != is.size()) {
    broken.push_back(std::string(DescriptionPath) + ": " + std::to_string(is.size()) +
                     " lines and entries instead of " + std::to_string(was.size()));
  }
  for (std::size_t i = 0; i < was.size() && i < is.size(); ++i) {
    if (was[i].graphic.empty()) {
      if (is[i].graphic != "" || is[i].text != was[i].text) {
        broken.push_back(std::string(DescriptionPath) + ": the line \"" + was[i].text +
                         "\" is not where it was");
      }
      continue;
    }
    const std::string name = was[i].graphic;
    if (is[i].graphic != name) {
      broken.push_back(name + ": its entry is not where it was");
      continue;
    }
    int handled = 0;  // report lines for the file, over all nodes
    int clean = 0;    // of them, those with no ERROR or WARNING in their part
    for (const ConsoleParts& p : parts) {
      for (bool told : p.told_in_parts(name)) {
        ++handled;
        if (!told) ++clean;
      }
    }
    if (handled > 0 && is[i].text == was[i].text) {
      broken.push_back(name + ": handled, and its entry is as it was");
    }
    const std::string path =
        after.count(upload_path(name)) != 0 ? upload_path(name) : upload_path(bad_name(name));
    const long size = after.count(path) != 0 ? long(after.at(path).size()) : -1;
    const std::string& one = clean_entries[name];
    const std::size_t last = one.rfind('\n', one.size() - 2);
    const std::string info = one.substr(last + 1);
    std::string entry = one.substr(0, last + 1);
    bool fits = is[i].text == was[i].text && clean == 0;
    bool stale = false;  // right but for the size it gives
    const long given = std::atol(is[i].text.substr(13, 8).c_str());
    for (int m = 1; m <= handled; ++m) {
      entry += info;
      const std::string name_on_disk = path.substr(path.rfind('/') + 1);
      if (m >= clean && with_name_and_size(entry, name_on_disk, size) == is[i].text) fits = true;
      if (with_name_and_size(entry, name_on_disk, given) == is[i].text) stale = true;
    }
    if (!fits && stale) {
      broken.push_back(name + ": its entry gives " + std::to_string(given) +
                       " bytes, the file has " + std::to_string(size));
    } else if (!fits) {
      broken.push_back(name + ": its entry does not show the " + std::to_string(clean) + " to " +
                       std::to_string(handled) + " updates of the nodes that handled it:\n" +
                       is[i].text);
    }
  }

  // Nothing else: no work file, no stray file, every node's log.
  for (const auto& [path, bytes] : after) {
    bool known = before.count(path) != 0 || path.rfind("NODE", 0) == 0;
    for (const NodeGraphic& g : node_graphics())
      known = known || path == upload_path(bad_name(g.name));
    if (!known) broken.push_back(path + ": left over");
  }
  for (const NodeRun& run : runs) {
    if (after.count("NODE" + std::to_string(run.node + 1) + ".LOG") == 0) {
      broken.push_back("node " + std::to_string(run.node + 1) + ": no log");
    }
  }
  return broken;
}

struct Group {
  int nodes;
  int group;
};

void PrintTo(const Group& g, std::ostream* out) { *out << g.nodes << " nodes, group " << g.group; }

std::vector<Group> all_groups() {
  std::vector<Group> groups;
  for (int nodes : {2, 4, 8}) {
    for (int group = 0; group < GroupsPerCount; ++group) groups.push_back({nodes, group});
  }
  return groups;
}

class SeveralNodes : public ::testing::TestWithParam<Group> {};

TEST_P(SeveralNodes, EveryGraphicAndLineIsAccountedFor) {
  const int nodes = GetParam().nodes;
  const int rounds = full_sweep() ? RoundsInAll : RoundsSampled;
  const std::vector<Snapshot> reference = reference_runs();
  Counts counts;
  int ran = 0;
  for (int round = GetParam().group; round < rounds; round += GroupsPerCount) {
    SCOPED_TRACE("round " + std::to_string(round));
    ++ran;
    std::vector<std::vector<std::string>> lists;
    const Snapshot before = nodes_board(nodes, round, &lists);
    TempDir dir;
    put_snapshot(dir.path(), before);
    std::vector<NodeRun> runs = run_nodes(dir.path(), nodes, lists);
    ASSERT_EQ(std::size_t(nodes), runs.size());
    const Snapshot after = take_snapshot(dir.path());
    std::vector<std::string> broken = account(before, reference, runs, after, &counts);
    if (broken.size() > ShownLines) {
      const std::size_t more = broken.size() - ShownLines;
      broken.resize(ShownLines);
      broken.push_back("and " + std::to_string(more) + " more");
    }
    std::string consoles;
    if (!broken.empty()) {
      for (const NodeRun& run : runs) {
        consoles += "node " + std::to_string(run.node + 1) + ":\n" + run.result.console;
      }
    }
    EXPECT_TRUE(broken.empty()) << joined(broken) << consoles;
  }
  std::cout << nodes << " nodes, " << ran << " rounds: " << counts.processed << " files handled, "
            << counts.retries << " retries reported\n";
}

INSTANTIATE_TEST_SUITE_P(Rounds, SeveralNodes, ::testing::ValuesIn(all_groups()),
                         [](const ::testing::TestParamInfo<Group>& info) {
                           return std::to_string(info.param.nodes) + "Nodes_" +
                                  std::to_string(info.param.group);
                         });

}  // namespace
