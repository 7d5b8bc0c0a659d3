// SPDX-License-Identifier: GPL-2.0-or-later
// The options of both programs and the runs they start.
#include "host/cli/program_main.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/headless/headless_replay.h"
#include "host/sdl/sdl_window.h"
#include "host/text_dump.h"
#include "machine/runtime_error.h"

namespace nib {

namespace {

void usage(const ProgramInfo& info, std::ostream& to) {
  to << "usage: " << info.name << " [--record FILE | --replay FILE [--replay-fast] [--headless]]\n"
     << "  --record FILE   play, and keep the run in FILE\n"
     << "  --replay FILE   play back a kept run in the window\n"
     << "  --replay-fast   play it back as fast as the machine can\n"
     << "  --headless      play it back without a window and print what it did\n"
     << "  --help          print this and end\n";
}

std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// A recorded run that this program can replay here, or a message saying why not.
bool loadReplay(const ProgramInfo& info, const std::string& path, Session& session,
                std::ostream& err) {
  try {
    session = readSession(path);
  } catch (const SessionError& e) {
    err << info.name << ": " << e.what() << "\n";
    return false;
  }
  if (session.header.program != info.name) {
    err << info.name << ": " << path << " is a run of " << session.header.program
        << "; replay it with " << session.header.program << "\n";
    return false;
  }
  std::string differs;
  try {
    differs = dataSetDifference(session.header.files, hashDataFiles(info.dataFiles));
  } catch (const RuntimeError& e) {
    differs = e.what();  // a data file that opens and then cannot be read
  }
  if (!differs.empty()) {
    err << info.name << ": cannot replay " << path << " here: " << differs << "\n";
    return false;
  }
  if (!session.complete) {
    err << info.name << ": " << path
        << " was cut off before the run ended; it plays as far as it goes\n";
  }
  return true;
}

}  // namespace

int programMain(const ProgramInfo& info, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err) {
  std::string error;
  const ProgramOptions options = parseProgramOptions(args, error);
  if (!error.empty()) {
    err << info.name << ": " << error << "\n";
    usage(info, err);
    return ErrorUsage;
  }
  if (options.help) {
    usage(info, out);
    return 0;
  }
  Session session;
  RunSession run;
  if (!options.replay.empty()) {
    if (!loadReplay(info, options.replay, session, err)) return ErrorBadReplay;
    run.replay = &session;
    run.fast = options.fast;
  }
  if (!options.record.empty()) {
    // Said before the window opens rather than after it has flashed up and gone. A file made
    // only to find that out goes again: a run that never starts (no window) leaves no empty
    // file that a replay would refuse.
    std::error_code ec;
    const bool existed = std::filesystem::symlink_status(options.record, ec).type() !=
                         std::filesystem::file_type::not_found;
    if (std::FILE* f = std::fopen(options.record.c_str(), "ab")) {
      std::fclose(f);
      if (!existed) std::remove(options.record.c_str());
    } else {
      err << info.name << ": cannot record into " << options.record << ": " << std::strerror(errno)
          << "\n";
      return ErrorCannotRecord;
    }
    run.recordPath = options.record;
    run.recordHeader.program = info.name;
    try {
      run.recordHeader.files = hashDataFiles(info.dataFiles);
    } catch (const RuntimeError& e) {
      err << info.name << ": cannot record: " << e.what() << "\n";
      return e.code;
    }
  }

  ProgramOutcome outcome;
  int code = 0;
  if (options.headless) {
    std::uint64_t sound = 0;
    outcome = replayHeadless(info.program, info.endScreen, session, {}, &sound);
    reportOutcome(outcome);
    out << "replay: ticks " << outcome.ticks << ", clock " << outcome.clock << ", frames "
        << outcome.published << ", screen " << hex(outcome.finalHash) << ", sound " << hex(sound)
        << ", exit " << outcome.exitCode << "\n";
    code = outcome.exitCode;
  } else {
    // Also when no window opens at all, which says why and gives its own code.
    code = runInWindow(info.title, info.program, nullptr, info.endScreen, run, &outcome);
  }
  if (!outcome.replayDifference.empty()) {
    err << info.name << ": " << options.replay << ": " << outcome.replayDifference << "\n";
  }
  if (!outcome.recordError.empty()) {
    err << info.name << ": the recording stopped: " << outcome.recordError << "\n";
    if (code == 0) return ErrorCannotRecord;
  }
  return code;
}

}  // namespace nib
