// SPDX-License-Identifier: GPL-2.0-or-later
// file_soak [KILLS [READS]]: saves of a hard-linked level file in place, as the editor makes
// them while the game reads the same file, on tmpfs and on ext4 (a loop-mounted image in a
// scratch file; both need root, and a file system that cannot be mounted is skipped).
// - kills: a child saves in place over and over, alternating a maze-sized and a level-file-sized
//   file, and is killed (SIGKILL) at a random moment; the next read puts back what a cut-off save
//   left, and counts as torn when it is none of the three files whole.
// - reads: a child saves in place over and over (a millisecond apart), and this process reads the
//   file whole by name meanwhile; a read that is none of the files whole is mixed.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../figure.h"
#include "machine/dos_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using nib::bench::figure;

Bytes numbered(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  }
  return bytes;
}

void put(const fs::path& name, const Bytes& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The file read whole by name, as the game reads it; empty when the read fails.
Bytes readWhole(const std::string& name) {
  try {
    nib::InputFile file(name);
    Bytes bytes(static_cast<std::size_t>(file.size()));
    file.read(bytes.data(), bytes.size());
    return bytes;
  } catch (const nib::RuntimeError&) {
    return {};
  }
}

const Bytes Old = numbered(6481, 3), Maze = numbered(640, 4), Levels = numbered(6481, 5);

// A child that saves `name` in place until it is killed or `stop` appears, pausing `pause`
// microseconds after each save.
pid_t startSaving(const std::string& name, const fs::path& stop, useconds_t pause) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  unsigned i = 0;
  for (; !fs::exists(stop); ++i) {
    if (i != 0 && pause != 0) ::usleep(pause);
    try {
      nib::writeFileAtomically(name, i % 2 == 0 ? Maze : Levels);
    } catch (const nib::RuntimeError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      ::_exit(1);
    }
  }
  std::ofstream(stop.parent_path() / "saves") << i;
  ::_exit(0);
}

void fresh(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
  put(folder / "NIBBLOT.VEL", Old);
  fs::create_hard_link(folder / "NIBBLOT.VEL", folder / "LINKED.VEL");
}

void killSoak(const fs::path& folder, const char* where, int kills) {
  const std::string name = (folder / "NIBBLOT.VEL").string();
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> moment(0, 4000);  // microseconds into the saving
  int torn = 0, cutOff = 0, failed = 0;
  for (int k = 0; k < kills; ++k) {
    fresh(folder);
    const pid_t child = startSaving(name, folder / "never", 0);
    ::usleep(static_cast<useconds_t>(moment(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) ++failed;
    if (fs::exists(folder / ".NIBBLOT.VEL.kept")) ++cutOff;
    const Bytes now = readWhole(name);
    if (now != Old && now != Maze && now != Levels) ++torn;
    if (readWhole((folder / "LINKED.VEL").string()) != now) ++torn;
  }
  const std::string what = std::string("in-place saves killed at random, ") + where;
  figure((what + ": torn after the next read").c_str(), "0", "%d of %d kills", torn, kills);
  figure((what + ": kills that cut a save off").c_str(), "-", "%d of %d", cutOff, kills);
  if (failed != 0) std::printf("%s: %d savers ended before the kill\n", where, failed);
}

void readSoak(const fs::path& folder, const char* where, int reads) {
  const std::string name = (folder / "NIBBLOT.VEL").string();
  fresh(folder);
  // A saver that never paused would hold the lock nearly all the time and only measure how long a
  // reader waits for a gap; the editor saves at the pace of keys, far slower than this.
  const pid_t child = startSaving(name, folder / "stop", 1000);
  int mixed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < reads; ++r) {
    const Bytes now = readWhole(name);
    if (now != Old && now != Maze && now != Levels) ++mixed;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  put(folder / "stop", {});
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::string what = std::string("reads during in-place saves, ") + where;
  unsigned saves = 0;
  std::ifstream(folder / "saves") >> saves;
  figure((what + ": mixed").c_str(), "0", "%d of %d reads (%u saves meanwhile)", mixed, reads,
         saves);
  figure((what + ": read time").c_str(), "-", "%.1f us per read",
         seconds * 1e6 / static_cast<double>(reads));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%s: the saver failed\n", where);
}

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int reads = argc > 2 ? std::atoi(argv[2]) : 20000;
  std::string pattern = (fs::temp_directory_path() / "nibblot-file-soak.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path scratch = pattern;
  const fs::path tmpfs = scratch / "tmpfs", ext4 = scratch / "ext4", image = scratch / "ext4.img";
  fs::create_directory(tmpfs);
  fs::create_directory(ext4);
  const bool onTmpfs = ::mount("tmpfs", tmpfs.c_str(), "tmpfs", 0, "size=16m") == 0;
  const bool onExt4 = run("truncate -s 64M " + image.string()) &&
                      run("mkfs.ext4 -q -F " + image.string()) &&
                      run("mount -o loop " + image.string() + " " + ext4.string());
  struct Place {
    bool mounted;
    const fs::path& folder;
    const char* where;
  } places[] = {{onTmpfs, tmpfs, "tmpfs"}, {onExt4, ext4, "ext4"}};
  for (const Place& p : places) {
    if (!p.mounted) {
      std::printf("[ skipped ] %s: this user may not mount one\n", p.where);
      continue;
    }
    fs::create_directory(p.folder / "work");
    killSoak(p.folder / "work", p.where, kills);
    readSoak(p.folder / "work", p.where, reads);
  }
  if (onTmpfs) ::umount(tmpfs.c_str());
  if (onExt4) run("umount " + ext4.string());
  fs::remove_all(scratch);
  return 0;
}
