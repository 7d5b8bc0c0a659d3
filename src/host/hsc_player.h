// SPDX-License-Identifier: GPL-2.0-or-later
// HSC modules on the FM chip: AdPlug's HSC player on an emulated OPL (DOSBox's, by Woody),
// made from a module held in memory, as a music source for the mixer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/audio_mixer.h"

class ChscPlayer;  // AdPlug's, declared here so that its headers stay in the player's file

namespace nib {

// The module's sizes the player takes: the instruments and order list, then 1 to 50 patterns.
constexpr std::size_t HscMinSize = 2739;
constexpr std::size_t HscMaxSize = 59188;

// True when the player can load and play these bytes without reading outside them or its own
// tables: a size it accepts, an order list that starts on a pattern and whose jumps land on
// patterns, and instrument selects that name one of the 128 instruments.
bool isPlayableHscModule(const std::uint8_t* data, std::size_t size);

// A player with the module parsed and rewound, ready to hand to the mixer; null when the module
// is not playable. The bytes are only read during the call.
std::unique_ptr<MusicSource> makeHscMusic(const std::uint8_t* data, std::size_t size);

// Hands the module's bytes to AdPlug's loader as makeHscMusic does, without copying them; the
// fuzz target loads its watched player through it. False when the loader refuses them.
bool loadHscModule(ChscPlayer& player, const std::uint8_t* data, std::size_t size);

}  // namespace nib
