// (tests/support/metadata_copy.h)
// A format's copy without its metadata run on built bytes through files,
// and the pixels a Debian decoding tool reads from a file, for the tests
// that compare a picture before and after a strip.
#ifndef PIXVET_TESTS_SUPPORT_METADATA_COPY_H_
#define PIXVET_TESTS_SUPPORT_METADATA_COPY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "formats/parts.h"
#include "tests/support/bytes.h"

typedef std::int32_t (*MetadataCopier)(Stream* source, Stream* target, MetadataScope scope,
                                       char* buffer);

struct MetadataRun {
  std::int32_t removed;  // what the copy returned
  std::int32_t counted;  // what the count without a target returned
  std::string copied;    // what the copy wrote
};

// Writes file to a temporary file and runs copier on it under scope, once
// into a second file and once with no target.
MetadataRun run_metadata_copy(MetadataCopier copier, const Bytes& file, MetadataScope scope);

// The copy and the count of file both refuse it as MetadataDamaged.
void expect_damaged(MetadataCopier copier, const Bytes& file);

// Each cut of sound, at every length, is copied under scope as far as it
// goes or refused as damaged; the count agrees with the copy, and what is
// copied is never longer than the cut file and holds none of the texts
// left_out.
void expect_every_cut_copied_or_refused(MetadataCopier copier, const Bytes& sound,
                                        MetadataScope scope,
                                        const std::vector<std::string>& left_out);

// Whether the command (djpeg, pngtopnm, giftopnm) can be run.
bool tool_installed(const std::string& tool);

// The PNM bytes that tool writes for file; "" when it fails.
std::string decoded_by(const std::string& tool, const Bytes& file);

#endif  // PIXVET_TESTS_SUPPORT_METADATA_COPY_H_
