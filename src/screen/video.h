// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics frame, the text screen, the retrace waits and the replaceable pixel writer.
#pragma once

#include <cstdint>

namespace nib {

using PutPixelProc = void (*)(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
using GetPixelProc = std::uint8_t (*)(std::uint16_t x, std::uint16_t y);

// All drawing of pictures, text and tiles goes through putPixelProc.
extern PutPixelProc putPixelProc;
extern GetPixelProc getPixelProc;
void resetPixelProcs();  // back to the BIOS writers

// BIOS video mode set: 3 (80 x 25 text) or 13h (320 x 200 x 256). Clears the screen.
void setBiosVideoMode(std::uint8_t mode);
constexpr std::uint8_t BiosModeText = 0x03;
constexpr std::uint8_t BiosModeGraphics = 0x13;

// Pixel writes and reads outside the shown frame are dropped (reads answer 0).
void putPixel13(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
void clearScreen13(std::uint8_t colour);
void biosPutPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
std::uint8_t biosGetPixel(std::uint16_t x, std::uint16_t y);

// Returns at the beginning of the next vertical retrace.
void waitRetraceStart();
// Returns once no retrace is in progress.
void waitRetraceEnd();

// Text screen; cells outside 80 x 25 are dropped.
void writeTextCell(std::uint16_t column, std::uint16_t row, std::uint8_t character,
                   std::uint8_t attribute);
void clearTextScreen(std::uint8_t character, std::uint8_t attribute);
void setCursorShape(std::uint8_t top, std::uint8_t bottom);
void setCursorPosition(std::uint8_t column, std::uint8_t row);

}  // namespace nib
