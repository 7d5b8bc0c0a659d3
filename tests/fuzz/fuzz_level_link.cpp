// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the level link's reader on the bytes as a link's text, and its writer on the same bytes
// as the records: what the reader takes comes back the same through the writer, what it refuses
// leaves the set alone, and every link the writer makes reads back whole within the bound.
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "known_set.h"
#include "level/level_link.h"

namespace nib::fuzz {
namespace {

void readsBack(const std::string& link, LinkKind kind, const LevelSet& set) {
  FUZZ_CHECK(link.size() <= MaxLinkLength);
  LinkKind read = kind == LinkKind::Set ? LinkKind::Level : LinkKind::Set;
  LevelSet into = knownSet();
  FUZZ_CHECK(readLevelLink(link, read, into) == LinkProblem::None);
  FUZZ_CHECK(read == kind);
  if (kind == LinkKind::Set) {
    FUZZ_CHECK(into == set);
  } else {
    FUZZ_CHECK(into[0] == set[0]);
    FUZZ_CHECK(std::memcmp(&into[1], &knownSet()[1], 9 * sizeof(LevelRecord)) == 0);
  }
}

}  // namespace
}  // namespace nib::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nib;
  using namespace nib::fuzz;
  static const LevelSet known = knownSet();

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LinkKind kind = LinkKind::Level;
  LevelSet levels = known;
  const LinkProblem problem = readLevelLink(text, kind, levels);
  FUZZ_CHECK((size > MaxLinkLength) == (problem == LinkProblem::TooLong));
  FUZZ_CHECK(std::strlen(linkProblemText(problem)) > 0 || problem == LinkProblem::None);
  if (problem == LinkProblem::None) {
    // Only the alphabet, after a prefix of this version.
    FUZZ_CHECK(text.substr(0, 6) == "nibL1." || text.substr(0, 6) == "nibS1.");
    if (kind == LinkKind::Level) {
      FUZZ_CHECK(std::memcmp(&levels[1], &known[1], 9 * sizeof(LevelRecord)) == 0);
      readsBack(levelLink(levels[0]), LinkKind::Level, levels);
    } else {
      readsBack(levelSetLink(levels), LinkKind::Set, levels);
    }
  } else {
    FUZZ_CHECK(levels == known);
  }

  // The same bytes as records; not for text that looks like a link, so that the reader gets
  // the most of the run.
  if (size > 0 && data[0] == 'n') return 0;
  LevelSet records{};
  std::memcpy(&records, data, std::min(size, sizeof records));
  readsBack(levelSetLink(records), LinkKind::Set, records);
  readsBack(levelLink(records[0]), LinkKind::Level, records);
  return 0;
}
