// SPDX-License-Identifier: GPL-2.0-or-later
// A level, or a whole level set, as the text of a link: a short prefix naming the kind and the
// version, then the records compressed and in base64url (docs/link-format.md). The reader takes
// text from outside: it allocates nothing and writes only into the set it is given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "level/maze.h"

namespace nib {

enum class LinkKind { Level, Set };

enum class LinkProblem { None, NotALink, LaterVersion, Damaged, Truncated, TooLong };

// Longer text is refused before any of it is decoded; every link the writers make fits.
constexpr std::size_t MaxLinkLength = 8800;

// One level (its maze and its four counts), or the ten of a set.
std::string levelLink(const LevelRecord& level);
std::string levelSetLink(const LevelSet& set);

struct LinkContents {
  LinkProblem problem = LinkProblem::NotALink;
  LinkKind kind = LinkKind::Level;
  // A set's ten levels; a level link fills the first alone and leaves the others as they were.
  LevelSet levels{};
};

// What the link `text` holds. Anything but LinkProblem::None leaves `levels` as it was.
LinkProblem readLevelLink(std::string_view text, LinkKind& kind, LevelSet& levels);
LinkContents readLevelLink(std::string_view text);

// The problem in one short sentence, as the page shows it; empty for LinkProblem::None.
const char* linkProblemText(LinkProblem problem);

}  // namespace nib
