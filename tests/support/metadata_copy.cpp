// (tests/support/metadata_copy.cpp)
// A format's copy without its metadata through files, and decoding tools.
#include "tests/support/metadata_copy.h"

#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "vocabulary/codes.h"

MetadataRun run_metadata_copy(MetadataCopier copier, const Bytes& file, MetadataScope scope) {
  // One directory for every run of a test binary: the sweeps over every
  // cut of a file run thousands.
  static TempDir dir;
  MetadataRun run = {-99, -99, ""};
  std::vector<char> buffer(DiskBufferSize);
  write_file(dir.file("IN"), file.data);
  Stream* source = open_shared(dir.file("IN").c_str(), "rb", DenyWrite);
  Stream* target = open_shared(dir.file("OUT").c_str(), "wb", DenyReadWrite);
  EXPECT_NE(nullptr, source);
  EXPECT_NE(nullptr, target);
  if (source == nullptr || target == nullptr) return run;
  run.removed = copier(source, target, scope, buffer.data());
  stream_close(target);
  run.counted = copier(source, nullptr, scope, buffer.data());
  stream_close(source);
  run.copied = read_file(dir.file("OUT"));
  return run;
}

void expect_damaged(MetadataCopier copier, const Bytes& file) {
  const MetadataRun run = run_metadata_copy(copier, file, PrivateMetadata);
  EXPECT_EQ(MetadataDamaged, run.removed);
  EXPECT_EQ(MetadataDamaged, run.counted);
}

void expect_every_cut_copied_or_refused(MetadataCopier copier, const Bytes& sound,
                                        MetadataScope scope,
                                        const std::vector<std::string>& left_out) {
  for (std::size_t length = 0; length < sound.size(); ++length) {
    SCOPED_TRACE(length);
    const MetadataRun run = run_metadata_copy(copier, sound.prefix(length), scope);
    EXPECT_EQ(run.removed, run.counted);
    if (run.removed == MetadataDamaged) continue;
    ASSERT_GE(run.removed, 0);
    EXPECT_LE(run.copied.size(), length);
    for (const std::string& text : left_out) EXPECT_EQ(std::string::npos, run.copied.find(text));
  }
}

bool tool_installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string decoded_by(const std::string& tool, const Bytes& file) {
  TempDir dir;
  write_file(dir.file("IN"), file.data);
  const std::string command =
      tool + " '" + dir.file("IN") + "' >'" + dir.file("OUT.PNM") + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return read_file(dir.file("OUT.PNM"));
}
