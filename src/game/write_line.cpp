// WriteLine on top of the text-cell service.
#include "game/write_line.h"

#include "platform/display.h"
#include "screen/video.h"

namespace nib {

void WriteLine(int column, int row, std::string_view text, std::uint8_t attribute) {
  int x = column;
  for (char c : text) writeTextCell(x++, row, static_cast<std::uint8_t>(c), attribute);
  for (; x < TextColumns; ++x) writeTextCell(x, row, ' ', attribute);
}

}  // namespace nib
