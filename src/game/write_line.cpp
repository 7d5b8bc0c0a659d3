// WriteLine on top of the text-cell service.
#include "game/write_line.h"

#include "machine/display.h"
#include "screen/video.h"

namespace nib {

void WriteLine(int column, int row, std::string_view text, std::uint8_t attribute) {
  const auto r = static_cast<std::uint16_t>(row);
  auto x = static_cast<std::uint16_t>(column);
  for (char c : text) writeTextCell(x++, r, static_cast<std::uint8_t>(c), attribute);
  for (; x < TextColumns; ++x) writeTextCell(x, r, ' ', attribute);
}

}  // namespace nib
