// SPDX-License-Identifier: GPL-2.0-or-later
// The recorded-run file's tests' shared parts: events of each kind and a header with every kind
// of file entry.
#pragma once

#include <cstdint>

#include "machine/session_file.h"
#include "scratch_dir.h"

namespace nib {

using Kind = SessionEvent::Kind;

// These builders fill an event by position: kind, time, byte, value, hash. Fields a kind does not
// use stay zero, so an event read back compares equal to the one built here.
inline SessionEvent key(std::uint64_t time, std::uint8_t byte) {
  return {Kind::Key, time, byte, 0, 0};
}
inline SessionEvent quit(std::uint64_t time) {
  return {Kind::Quit, time, 0, 0, 0};
}
inline SessionEvent read(std::uint64_t time, SessionRead what, std::uint64_t value) {
  return {Kind::Read, time, static_cast<std::uint8_t>(what), value, 0};
}
inline SessionEvent check(std::uint64_t time, std::uint32_t value) {
  return {Kind::Check, time, 0, value, 0};
}
// The exit code travels in the value field; only this kind fills the hash.
inline SessionEvent end(std::uint64_t time, std::uint64_t exitCode, std::uint64_t hash) {
  return {Kind::End, time, 0, exitCode, hash};
}

inline SessionHeader sampleHeader() {
  SessionHeader header;
  header.program = "nibblotgame";
  // The tests' byte offsets rely on the first name and the program name having eleven characters
  // each. The third name has twelve, the longest accepted.
  header.files = {{"NIBBLOT.VEL", true, 6481, 0x0123456789ABCDEFu},
                  {"WORLD1.COL", false, 0, 0},
                  {"~$!#%&'()@^{", true, ~std::uint64_t{0}, ~std::uint64_t{0}},
                  {"A-B_C.{}", true, 0, 1},
                  {"dos.fnt", true, 4096, 2}};
  header.numLock = true;
  header.capsLock = false;
  header.audio = true;
  return header;
}

class SessionWriterTest : public ScratchDirTest {};

}  // namespace nib
