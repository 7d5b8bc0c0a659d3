// SPDX-License-Identifier: GPL-2.0-or-later
// The frames the headless backend shows for a key script, for the web page's tests to compare
// with the page's. At every wait for a key the last presented frame is written out and the next
// group of key bytes typed; once the groups run out, the program is closed as a window is.
//   web_reference_frames game|editor DATA_DIR OUT_DIR [BYTES ...] [+MS:BYTES ...] [@MS]
//   web_reference_frames --play-keys
// The second prints the game's keys of play from its table, a line each: what the key does, its
// name as the guide gives it and its scan code in hex, tab-separated, for the tests to press.
// Each BYTES is a comma-separated list of hex scan-code bytes for one wait ("1c,9c"). The
// editor waits for keys with a deadline (its cursor blinks), so there group N is typed at N + 1
// seconds and frame N is the last one presented before it. +MS:BYTES types BYTES MS
// milliseconds after the last group (in the game). A last @MS lets the program run MS
// milliseconds after the last group (or its start) instead, then writes the display's memory as
// shown (the program need not wait for a key then). OUT_DIR gets
// frameN.rgb (0xAARRGGBB words, little-endian) with a "W H MICROS" line each in frames.txt (the
// frame's size and the virtual time of the wait), last.mem
// after @MS, audio.txt with the mix's RMS (from the last group on), and a copy of the data set the
// program ran in.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_main.h"
#include "game/game_keys.h"
#include "game/startup.h"
#include "host/frame_render.h"
#include "host/headless/headless_backend.h"
#include "machine/runner.h"

namespace fs = std::filesystem;

namespace {

void writeWords(const fs::path& path, const std::vector<std::uint32_t>& words) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(words.data()),
             static_cast<std::streamsize>(words.size() * sizeof(std::uint32_t)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--play-keys") {
    for (const nib::PlayKey& key : nib::PlayKeys) {
      std::printf("%.*s\t%.*s\t%02x\n", static_cast<int>(key.what.size()), key.what.data(),
                  static_cast<int>(key.name.size()), key.name.data(), key.scanCode);
    }
    return 0;
  }
  if (argc < 4) {
    std::fputs("usage: web_reference_frames game|editor DATA_DIR OUT_DIR [BYTES ...] [@MS]\n",
               stderr);
    return 2;
  }
  const std::string program = argv[1];
  const fs::path out = fs::absolute(argv[3]);
  fs::remove_all(out);
  fs::create_directories(out / "data");
  for (const auto& e : fs::directory_iterator(argv[2])) {
    if (e.is_regular_file()) fs::copy_file(e.path(), out / "data" / e.path().filename());
  }
  std::vector<std::vector<std::uint8_t>> script;
  struct Later {
    std::uint64_t after;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Later> later;
  std::uint64_t runFor = 0;
  bool runAfter = false;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("+")) {
      // +MS:BYTES, typed MS milliseconds after the last group
      const std::size_t colon = arg.find(':');
      later.push_back({std::stoull(arg.substr(1, colon - 1)) * 1000, {}});
      std::stringstream list(arg.substr(colon + 1));
      for (std::string item; std::getline(list, item, ',');) {
        later.back().bytes.push_back(static_cast<std::uint8_t>(std::stoul(item, nullptr, 16)));
      }
      continue;
    }
    if (arg.starts_with("@")) {
      runFor = std::stoull(arg.substr(1)) * 1000;
      runAfter = true;
      continue;
    }
    std::vector<std::uint8_t> bytes;
    std::stringstream list(arg);
    for (std::string item; std::getline(list, item, ',');) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(item, nullptr, 16)));
    }
    script.push_back(bytes);
  }
  fs::current_path(out / "data");

  nib::HeadlessBackend backend;
  backend.captureAudio();
  std::ofstream sizes(out / "frames.txt");
  std::size_t waits = 0;
  std::uint64_t stopAt = ~0ull;
  std::size_t audioFrom = 0;  // the mix is measured from the last group on
  std::vector<std::uint32_t> pixels;
  std::size_t written = 0;  // the editor's frames with a line in frames.txt
  backend.onBlockedWait([&] {
    const nib::ShownFrame& frame = backend.lastPresented();
    nib::renderShown(frame, 0, pixels);
    writeWords(out / ("frame" + std::to_string(waits) + ".rgb"), pixels);
    sizes << nib::shownWidth(frame.mode) << ' ' << nib::shownHeight(frame.mode) << ' '
          << backend.now() << '\n';
    sizes.flush();
    if (waits < script.size()) {
      backend.bytesOnWait(script[waits]);
      if (waits + 1 == script.size()) {
        for (const Later& l : later) {
          for (std::uint8_t b : l.bytes) backend.scheduleBytes(backend.now() + l.after, {b});
        }
      }
      if (waits + 1 == script.size() && runAfter) {
        stopAt = backend.now() + runFor;
        audioFrom = backend.capturedAudio().size();
      }
    } else if (backend.now() < stopAt && stopAt != ~0ull) {
      backend.scheduleBytes(stopAt, {0xFF});  // a screen that waits for a key stays up till then
    } else {
      backend.requestQuit();
    }
    ++waits;
  });
  backend.onPresent([&](const nib::Display& display) {
    if (backend.now() < stopAt || backend.quitRequested()) return;
    nib::ShownFrame frame;
    nib::captureShown(display, frame);
    std::ofstream(out / "last.mem", std::ios::binary)
        .write(reinterpret_cast<const char*>(frame.memory.data()),
               static_cast<std::streamsize>(frame.memory.size()));
    backend.requestQuit();
  });
  if (program == "editor") {
    // The waits with a deadline call no hook: the groups go by time instead.
    constexpr std::uint64_t Second = 1000000;
    backend.onBlockedWait({});
    for (std::size_t i = 0; i < script.size(); ++i) {
      for (std::uint8_t b : script[i]) backend.scheduleBytes((i + 1) * Second, {b});
    }
    // A last byte that changes nothing (a release of a key never pressed) keeps the run going.
    backend.scheduleBytes((script.size() + 1) * Second, {0xFF});
    backend.onPresent([&](const nib::Display& display) {
      const std::size_t index = static_cast<std::size_t>(backend.now() / Second);
      if (index > script.size()) {
        backend.requestQuit();
        return;
      }
      nib::ShownFrame frame;
      nib::captureShown(display, frame);
      nib::renderShown(frame, 0, pixels);
      writeWords(out / ("frame" + std::to_string(index) + ".rgb"), pixels);
      for (; written <= index; ++written) {
        sizes << nib::shownWidth(frame.mode) << ' ' << nib::shownHeight(frame.mode) << '\n';
      }
      sizes.flush();
      waits = index + 1;
    });
  }
  if (script.empty() && runAfter) {
    // Only a time: the first screen stays up that long, then the program is closed.
    stopAt = runFor;
    backend.onBlockedWait({});
    backend.scheduleBytes(runFor, {0xFF});
  }
  const nib::ProgramOutcome outcome =
      nib::runProgram(backend, program == "editor" ? nib::EditorMain : nib::GameMain);
  double squares = 0;
  const auto& mix = backend.capturedAudio();
  for (std::size_t i = audioFrom; i < mix.size(); ++i)
    squares += static_cast<double>(mix[i]) * mix[i];
  const auto frames = mix.size() > audioFrom ? mix.size() - audioFrom : 0;
  std::ofstream(out / "audio.txt")
      << (frames ? std::sqrt(squares / static_cast<double>(frames)) : 0) << '\n';
  std::printf("%zu waits, exit code %d %s\n", waits, outcome.exitCode, outcome.error.c_str());
  return 0;
}
