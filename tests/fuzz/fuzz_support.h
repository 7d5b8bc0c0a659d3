// What every fuzz target shares: a private folder for the input file (the readers take names),
// a headless machine for the drawing and sound services, and a check that stops the run.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/headless/headless_backend.h"
#include "machine/machine.h"
#include "screen/video.h"

namespace nib::fuzz {

// A failed check is a finding like a crash: libFuzzer keeps the input that caused it.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// A folder of this process, in memory where the system has one, removed at exit.
class Scratch {
 public:
  Scratch() {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "nibblot-fuzz.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // Writes the bytes as the file `leaf` and returns its full name.
  std::string put(const std::string& leaf, const std::uint8_t* data, std::size_t size) const {
    const std::string name = (dir_ / leaf).string();
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) std::abort();
    return name;
  }

 private:
  std::filesystem::path dir_;
};

// A headless machine made active for the whole run, in the 320 x 200 mode when asked.
struct FuzzMachine {
  explicit FuzzMachine(bool graphics = false) {
    if (graphics) setBiosVideoMode(BiosModeGraphics);
  }
  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
};

}  // namespace nib::fuzz
