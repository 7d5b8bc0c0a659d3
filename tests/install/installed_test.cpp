// SPDX-License-Identifier: GPL-2.0-or-later
// What `make install` leaves: the data set, the desktop files, the icons and the manual pages
// checked against the build and the desktop's own validators; the launchers' refusals; and,
// under Xvfb, the installed game played from the player's own folder and the editor saving
// there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data_copy.h"
#include "x11_session.h"

namespace nib::install {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using e2e::Screenshot;
using e2e::X11Session;

// The installed tree: the test build's own, or another (an unpacked package) named outside.
fs::path root() {
  const char* other = std::getenv("NIB_INSTALLED_ROOT");
  return other && *other ? fs::path(other) : fs::path(NIB_INSTALLED_ROOT);
}
// The launchers and tools live in bin, or in games as Debian keeps a game; the programs
// themselves off PATH, in libexec/nibblot2 or lib/games/nibblot2.
bool debianLayout() {
  return !fs::exists(root() / "bin/nibblot2");
}
fs::path programs() {
  return debianLayout() ? root() / "games" : root() / "bin";
}
fs::path programDir() {
  return debianLayout() ? root() / "lib/games/nibblot2" : root() / "libexec/nibblot2";
}
fs::path share() {
  return root() / "share";
}
// The installed data set: share/nibblot2, or share/games/nibblot2 in the package.
fs::path installedData() {
  return debianLayout() ? share() / "games/nibblot2" : share() / "nibblot2";
}

Bytes readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string readText(const fs::path& p) {
  const Bytes b = readFile(p);
  return std::string(b.begin(), b.end());
}

struct Ran {
  int status;
  std::string output;
};
// Runs a shell command line; its exit status and what it wrote to either stream.
Ran run(const std::string& command) {
  Ran r{-1, {}};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;)
    r.output.append(buf.data(), n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name[0] != '.') names.insert(name);
  }
  return names;
}

// A folder of its own under /tmp for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "nibblot-install-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The whole data set, with the guide among the docs, where the system's documentation is.
TEST(Installed, TheWholeDataSetIsInstalled) {
  const fs::path installed = installedData();
  std::set<std::string> made = namesIn(NIB_DATA_DIR);
  ASSERT_EQ(made.erase("NIBBLOT.DOC"), 1u);
  EXPECT_EQ(namesIn(installed), made);
  for (const std::string& name : made) {
    EXPECT_EQ(readFile(installed / name), readFile(fs::path(NIB_DATA_DIR) / name)) << name;
  }
  EXPECT_EQ(readFile(share() / "doc/nibblot2/NIBBLOT.DOC"),
            readFile(fs::path(NIB_DATA_DIR) / "NIBBLOT.DOC"));
}

TEST(Installed, DesktopEntriesAndMetainfoPassTheValidatorsAndNameInstalledFiles) {
  int entries = 0;
  for (const auto& e : fs::directory_iterator(share() / "applications")) {
    ++entries;
    const std::string file = e.path().string();
    const Ran check = run("desktop-file-validate '" + file + "'");
    EXPECT_EQ(check.status, 0) << file << "\n" << check.output;
    EXPECT_EQ(check.output, "") << file;
    std::istringstream lines(readText(e.path()));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("Exec=", 0) == 0) {
        EXPECT_TRUE(fs::exists(programs() / line.substr(5))) << file << ": " << line;
      } else if (line.rfind("Icon=", 0) == 0) {
        const fs::path icon = share() / "icons/hicolor/48x48/apps" / (line.substr(5) + ".png");
        EXPECT_TRUE(fs::exists(icon)) << file << ": " << line;
      }
    }
  }
  EXPECT_EQ(entries, 2) << "the game's and the editor's";
  // The tree as a software centre reads it: the metainfo with its desktop entries and icon,
  // without a single note, pedantic ones included.
  const fs::path metainfo = share() / "metainfo/org.nibblot2.nibblot2.metainfo.xml";
  ASSERT_TRUE(fs::exists(metainfo));
  for (const std::string& what :
       {"validate-tree --pedantic --no-net --no-color '" + root().string(),
        "validate --pedantic --no-net --no-color '" + metainfo.string()}) {
    const Ran check = run("appstreamcli " + what + "'");
    EXPECT_EQ(check.status, 0) << what << "\n" << check.output;
    EXPECT_EQ(check.output, "\u2714 Validation was successful.\n") << what;
  }
  const std::string text = readText(metainfo);
  for (const char* launched :
       {"org.nibblot2.nibblot2.desktop", "org.nibblot2.nibblot2.editor.desktop"}) {
    EXPECT_NE(text.find(std::string("<launchable type=\"desktop-id\">") + launched),
              std::string::npos)
        << launched;
    EXPECT_TRUE(fs::exists(share() / "applications" / launched)) << launched;
  }
}

// A PNG decoded into 8-bit RGBA, with every chunk's checksum checked.
struct Png {
  int width = 0, height = 0;
  Bytes rgba;
  std::string error;
  std::uint32_t at(int x, int y) const {
    const std::size_t i = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x));
    return std::uint32_t{rgba[i]} << 24 | std::uint32_t{rgba[i + 1]} << 16 |
           std::uint32_t{rgba[i + 2]} << 8 | rgba[i + 3];
  }
};

std::uint32_t bigEndian(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

Png decodePng(const Bytes& file) {
  Png png;
  const Bytes signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || !std::equal(signature.begin(), signature.end(), file.begin())) {
    png.error = "not a PNG";
    return png;
  }
  Bytes packed;
  bool ended = false;
  for (std::size_t at = 8; at + 12 <= file.size() && !ended;) {
    const std::uint32_t length = bigEndian(file, at);
    if (at + 12 + length > file.size()) break;
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const auto crc = crc32(0, file.data() + at + 4, length + 4);
    if (crc != bigEndian(file, at + 8 + length)) {
      png.error = "bad checksum on " + type;
      return png;
    }
    const auto data = file.begin() + static_cast<std::ptrdiff_t>(at + 8);
    if (type == "IHDR") {
      const Bytes h(data, data + 13);
      png.width = static_cast<int>(bigEndian(h, 0));
      png.height = static_cast<int>(bigEndian(h, 4));
      if (h[8] != 8 || h[9] != 6 || h[12] != 0) {
        png.error = "not 8-bit RGBA without interlace";
        return png;
      }
    } else if (type == "IDAT") {
      packed.insert(packed.end(), data, data + length);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended || png.width <= 0 || png.height <= 0) {
    png.error = "no IHDR or IEND";
    return png;
  }
  const std::size_t stride = 4 * static_cast<std::size_t>(png.width);
  Bytes raw((stride + 1) * static_cast<std::size_t>(png.height));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size()) {
    png.error = "the pixels do not inflate to the picture's size";
    return png;
  }
  png.rgba.assign(stride * static_cast<std::size_t>(png.height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(png.height); ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= 4 ? png.rgba[y * stride + i - 4] : 0;
      const int b = y > 0 ? png.rgba[(y - 1) * stride + i] : 0;
      const int c = i >= 4 && y > 0 ? png.rgba[(y - 1) * stride + i - 4] : 0;
      const int predictor = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c)
                                          : 0;
      png.rgba[y * stride + i] =
          static_cast<std::uint8_t>(raw[y * (stride + 1) + 1 + i] + predictor);
    }
  }
  return png;
}

// A tile of the game's own files as RGBA, cut to the box around its opaque pixels.
struct Figure {
  int width, height;
  std::vector<std::uint32_t> rgba;
};
Figure figureOf(int world, int tile) {
  const Bytes colours =
      readFile(fs::path(NIB_DATA_DIR) / ("WORLD" + std::to_string(world) + ".COL"));
  const Bytes tiles = readFile(fs::path(NIB_DATA_DIR) / ("WORLD" + std::to_string(world) + ".PMP"));
  const auto pixel = [&](int x, int y) {
    return tiles[2 + 100 * static_cast<std::size_t>(tile) + static_cast<std::size_t>(y * 10 + x)];
  };
  int x0 = 10, y0 = 10, x1 = -1, y1 = -1;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      if (pixel(x, y) == 0) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  Figure f{x1 - x0 + 1, y1 - y0 + 1, {}};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const std::size_t c = pixel(x, y);
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (colours[3 * c + k] * 255u + 31) / 63;
      f.rgba.push_back(c == 0 ? 0 : v << 8 | 0xFF);
    }
  }
  return f;
}

bool near(std::uint32_t a, std::uint32_t b) {
  for (int s = 0; s < 32; s += 8) {
    if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 1)
      return false;
  }
  return true;
}

// Each icon is the world's figure blown up by the largest whole factor that fits, centred on a
// transparent square, pixel for pixel.
TEST(Installed, IconsInEveryHicolorSizeShowTheWorldsOwnFigures) {
  struct Icon {
    const char* name;
    int world, tile;
  } icons[] = {{"nibblot2", 1, 14}, {"nibblot2-editor", 2, 20}};
  for (const Icon& icon : icons) {
    const Figure figure = figureOf(icon.world, icon.tile);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 192, 256, 512}) {
      const std::string where = std::to_string(size) + "x" + std::to_string(size);
      SCOPED_TRACE(where + "/" + icon.name);
      const Png png = decodePng(
          readFile(share() / "icons/hicolor" / where / "apps" / (std::string(icon.name) + ".png")));
      ASSERT_EQ(png.error, "");
      ASSERT_EQ(png.width, size);
      ASSERT_EQ(png.height, size);
      const int k = size / std::max(figure.width, figure.height);
      ASSERT_GE(k, 1);
      const int left = (size - figure.width * k) / 2, top = (size - figure.height * k) / 2;
      int wrong = 0;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          const int fx = x - left, fy = y - top;
          const bool inside = fx >= 0 && fy >= 0 && fx < figure.width * k && fy < figure.height * k;
          const std::uint32_t want =
              inside ? figure.rgba[static_cast<std::size_t>(fy / k * figure.width + fx / k)] : 0;
          const std::uint32_t got = png.at(x, y);
          wrong += (want & 0xFF) == 0 ? (got & 0xFF) != 0 : !near(got, want);
        }
      }
      EXPECT_EQ(wrong, 0) << "pixels that differ from the figure";
    }
  }
}

TEST(Installed, EveryProgramHasAManualPageInSectionSix) {
  int pages = 0;
  std::vector<fs::path> installed;
  for (const fs::path& dir : {programs(), programDir()}) {
    for (const auto& e : fs::directory_iterator(dir)) installed.push_back(e.path());
  }
  for (const fs::path& program : installed) {
    const std::string name = program.filename().string();
    SCOPED_TRACE(name);
    const fs::path page = share() / "man/man6" / (name + ".6.gz");
    ASSERT_TRUE(fs::exists(page));
    ++pages;
    // As lintian reads it; run from the manual's root so that a ".so" link resolves.
    const std::string man = "cd '" + (share() / "man").string() +
                            "' && LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 "
                            "-l -Tutf8 -Z 'man6/" +
                            name + ".6.gz'";
    const Ran warnings = run(man + " >/dev/null");
    EXPECT_EQ(warnings.status, 0);
    EXPECT_EQ(warnings.output, "");
    const Ran text = run("cd '" + (share() / "man").string() + "' && MANWIDTH=80 man -l 'man6/" +
                         name + ".6.gz' | col -b");
    EXPECT_NE(text.output.find("NAME"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find(name), std::string::npos) << text.output;
  }
  EXPECT_EQ(pages, 6);
}

// The launchers stop before any program starts when there is no folder to play in, and say why.
TEST(Launcher, StopsWithTheReasonWhenThereIsNoFolderToPlayIn) {
  TempDir tmp;
  std::ofstream(tmp.path() / "a-file") << "not a folder\n";
  const std::string t = tmp.path().string();
  struct Case {
    const char* what;
    std::string environment, arguments;
    int status;
    std::string message;
  } cases[] = {
      {"XDG_DATA_HOME under a file", "HOME=" + t + " XDG_DATA_HOME=" + t + "/a-file/data", "", 1,
       "cannot make the folder " + t + "/a-file/data/nibblot2: Not a directory"},
      {"neither XDG_DATA_HOME nor HOME", "", "", 1, "neither XDG_DATA_HOME nor HOME is set"},
      {"a relative XDG_DATA_HOME is not used", "XDG_DATA_HOME=relative", "", 1,
       "neither XDG_DATA_HOME nor HOME is set"},
      {"an argument", "HOME=" + t, "--help", 2, "usage: "},
  };
  for (const char* launcher : {"nibblot2", "nibblot2-editor"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(launcher) + ": " + c.what);
      // A program started by mistake would wait for a window for ever: the timeout ends it.
      const Ran r = run("cd '" + t + "' && env -i PATH=/usr/bin:/bin " + c.environment +
                        " timeout 20 '" + (programs() / launcher).string() + "' " + c.arguments);
      EXPECT_EQ(r.status, c.status) << r.output;
      EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
      EXPECT_FALSE(fs::exists(tmp.path() / "relative"));
      EXPECT_FALSE(fs::exists(tmp.path() / ".local"));
    }
  }
}

// A folder the launcher may not write to: it says so and leaves no part of a file behind. Root
// writes anywhere, so as root the launcher runs as nobody.
TEST(Launcher, StopsWhenItCannotFillTheFolderAndLeavesNoPartOfAFile) {
  TempDir tmp;
  const fs::path folder = tmp.path() / "data/nibblot2";
  fs::create_directories(folder);
  for (const fs::path& p : {tmp.path(), tmp.path() / "data"}) {
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  }
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const std::string as =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string launcher = (programs() / "nibblot2").string();
  if (!as.empty() && run(as + "test -x '" + launcher + "'").status != 0)
    GTEST_SKIP() << "nobody cannot reach the installed tree";
  const Ran r = run("cd '" + tmp.path().string() +
                    "' && env -i PATH=/usr/bin:/bin HOME=/nonexistent XDG_DATA_HOME='" +
                    (tmp.path() / "data").string() + "' " + as + "timeout 20 '" + launcher + "'");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("nibblot2: cannot copy "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" into " + folder.string() + ": Permission denied"), std::string::npos)
      << r.output;
  EXPECT_TRUE(fs::is_empty(folder));
}

// A copy cut short part-way (here by a file size limit): the launcher stops, and the folder holds
// only whole files, no part of one.
TEST(Launcher, ACopyCutShortLeavesOnlyWholeFiles) {
  TempDir tmp;
  const fs::path folder = tmp.path() / "data/nibblot2";
  fs::create_directories(folder);
  // 8 of the shell's blocks (512 or 1,024 bytes) are less than the longer data files.
  const Ran r =
      run("cd '" + tmp.path().string() +
          "' && env -i PATH=/usr/bin:/bin HOME=/nonexistent XDG_DATA_HOME='" +
          (tmp.path() / "data").string() + "' sh -c 'ulimit -f 8 && exec timeout 20 \"$0\"' '" +
          (programs() / "nibblot2").string() + "'");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("nibblot2: cannot copy "), std::string::npos) << r.output;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    EXPECT_NE(name[0], '.') << name << " left behind";
    EXPECT_EQ(readFile(e.path()), readFile(share() / "nibblot2" / name)) << name;
  }
}

// What stands where a folder or a file is expected: a file for the installed data set's folder
// or for the player's folder stops the launcher with the reason; a dangling symlink in the
// player's folder is the player's, stays as it is, and the program still starts (and, without a
// display, stops at once).
TEST(Launcher, AFileOrALinkWhereItExpectsSomethingElse) {
  TempDir tmp;
  const std::string t = tmp.path().string();
  // A launcher of its own, beside a file where the data set's folder would be.
  fs::create_directories(tmp.path() / "alone/bin");
  fs::create_directories(tmp.path() / "alone/share");
  fs::copy_file(programs() / "nibblot2", tmp.path() / "alone/bin/nibblot2");
  std::ofstream(tmp.path() / "alone/share/nibblot2") << "not a folder\n";
  fs::create_directories(tmp.path() / "file-home/.local/share");
  std::ofstream(tmp.path() / "file-home/.local/share/nibblot2") << "not a folder\n";
  const fs::path linked = tmp.path() / "link-home/.local/share/nibblot2";
  fs::create_directories(linked);
  fs::create_symlink("nowhere", linked / "NIBBLOT.VEL");
  // Newer coreutils' mv -n fails when it skips an existing name (older ones say nothing): the
  // launcher must not count on either.
  fs::create_directories(tmp.path() / "newer");
  std::ofstream(tmp.path() / "newer/mv")
      << "#!/bin/sh\nif [ \"$1\" = -n ]; then for last; do :; done\n"
         "  if [ -e \"$last\" ] || [ -L \"$last\" ]; then exit 1; fi\nfi\nexec /bin/mv \"$@\"\n";
  fs::permissions(tmp.path() / "newer/mv", fs::perms::owner_all);
  const std::string installed = (programs() / "nibblot2").string();
  struct Case {
    const char* what;
    std::string launcher, home, path, message;
  } cases[] = {
      {"a file for the data set", t + "/alone/bin/nibblot2", t + "/file-home", "",
       "the installed data set is missing: "},
      {"a file for the player's folder", installed, t + "/file-home", "",
       "cannot make the folder " + t + "/file-home/.local/share/nibblot2: File exists"},
      {"a dangling symlink", installed, t + "/link-home", "", "Cannot open the window"},
      {"a dangling symlink, newer mv", installed, t + "/link-home",
       t + "/newer:", "Cannot open the window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran r = run("cd '" + t + "' && env -i PATH=" + c.path + "/usr/bin:/bin HOME='" + c.home +
                      "' timeout 20 '" + c.launcher + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  EXPECT_TRUE(fs::is_symlink(linked / "NIBBLOT.VEL"));
  EXPECT_EQ(fs::read_symlink(linked / "NIBBLOT.VEL"), "nowhere");
  EXPECT_TRUE(fs::exists(linked / "SCREEN.CEL")) << "the other files were not copied";
}

// The launchers under Xvfb, each run in a folder of no importance with a home of its own.
class InstalledGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    for (const char* dir : {"home", "elsewhere", "out"}) fs::create_directories(tmp.path() / dir);
  }

  void start(const char* launcher, const char* title,
             const std::vector<std::pair<std::string, std::string>>& environment) {
    x.launch((launchers / launcher).string(), (tmp.path() / "elsewhere").string(),
             (tmp.path() / "out/stdout.txt").string(), environment);
    window = x.waitForWindow(title, 20000);
    ASSERT_NE(window, 0u) << "no window titled \"" << title << "\" appeared";
  }

  template <typename F>
  Screenshot shotWhen(F done, int timeoutMs = 20000) {
    return x.grabWhen(window, done, timeoutMs);
  }
  // Where text cell (col, row) of the 80 x 25 screen lies in the letterboxed picture.
  static std::uint32_t cell(const Screenshot& s, int col, int row) {
    const e2e::PictureRect p = e2e::pictureIn(s);
    return s.at(p.left + col * p.width / 80 + p.width / 160, p.top + row * p.height / 25 + 2);
  }
  static bool titleBarShown(const Screenshot& s) { return cell(s, 79, 0) == 0x0000AA; }
  // Planar pixel (px, py) of the editor's 640 x 400 screen in the letterboxed picture.
  static std::uint32_t planar(const Screenshot& s, int px, int py) {
    const e2e::PictureRect p = e2e::pictureIn(s);
    return s.at(p.left + (2 * px + 1) * p.width / 1280, p.top + (2 * py + 1) * p.height / 800);
  }
  static std::size_t colourCount(const Screenshot& s) {
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < s.pixels.size() && seen.size() < 300; i += 7)
      seen.insert(s.pixels[i]);
    return seen.size();
  }

  TempDir tmp;
  X11Session x;
  Window window = 0;
  fs::path launchers = programs();  // the installed tree's, or a copy's
};

TEST_F(InstalledGame, PlaysIntoLevelOneFromAnyFolderWithTheUsersOwnCopyOfTheDataSet) {
  const fs::path home = tmp.path() / "home";
  start("nibblot2", "Nibblot 2 - Maze Madness", {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
  EXPECT_TRUE(titleBarShown(shotWhen(titleBarShown))) << "no start-up screen";
  x.typeKey(window, "space");
  const Screenshot number =
      shotWhen([](const Screenshot& s) { return !titleBarShown(s) && colourCount(s) > 8; });
  EXPECT_FALSE(titleBarShown(number)) << "no level-number screen";
  x.typeKey(window, "space");
  // The maze is in when the picture is no longer the level number's and has stopped brightening.
  const Screenshot play =
      shotWhen([&number, previous = std::int64_t{-1}, steady = 0](const Screenshot& s) mutable {
        std::size_t changed = 0;
        std::int64_t light = 0;
        for (std::size_t i = 0; i < s.pixels.size(); ++i) {
          if (i < number.pixels.size() && s.pixels[i] != number.pixels[i]) ++changed;
          light += (s.pixels[i] >> 16) + ((s.pixels[i] >> 8) & 0xFF) + (s.pixels[i] & 0xFF);
        }
        if (colourCount(s) <= 12 || changed < s.pixels.size() / 4) {
          previous = -1;
          steady = 0;
          return false;
        }
        steady = previous >= 0 && light <= previous + previous / 100 ? steady + 1 : 0;
        previous = light;
        return steady >= 3;
      });
  play.writePpm(std::string(NIB_E2E_OUTPUT_DIR) + "/installed-play-screen.ppm");
  EXPECT_GT(colourCount(play), 12) << "play shows no maze";
  x.holdKey(window, "Escape", 200);
  // The closing band, white on blue, stays in the window until a key.
  const Screenshot band = shotWhen(
      [](const Screenshot& s) { return cell(s, 79, 1) == 0x0000AA && colourCount(s) < 8; });
  EXPECT_EQ(cell(band, 79, 1), 0x0000AAu) << "no closing band in the window";
  x.typeKey(window, "space");
  EXPECT_EQ(x.waitForExit(20000), 0);
  EXPECT_NE(readText(tmp.path() / "out/stdout.txt").find(" Nibblot 2 - Maze Madness"),
            std::string::npos)
      << "no closing band";

  const fs::path folder = home / ".local/share/nibblot2";
  const fs::path installed = installedData();
  ASSERT_TRUE(fs::is_directory(folder));
  for (const std::string& name : namesIn(installed)) {
    EXPECT_EQ(readFile(folder / name), readFile(installed / name)) << name;
    // What the programs write is the player's own copy; the rest reads the installed file.
    const bool written = name == "NIBBLOT.VEL" || name == "dos.fnt";
    EXPECT_EQ(fs::is_symlink(folder / name), !written) << name;
    if (!written) {
      EXPECT_EQ(fs::read_symlink(folder / name), fs::canonical(installed / name));
    }
  }
  EXPECT_EQ(fs::read_symlink(folder / "NIBBLOT.DOC"),
            fs::canonical(share() / "doc/nibblot2/NIBBLOT.DOC"));
  EXPECT_TRUE(fs::is_empty(tmp.path() / "elsewhere")) << "the game wrote where it was started";
}

TEST_F(InstalledGame, TheEditorSavesIntoTheUsersFolderAndLaterStartsKeepThatFile) {
  const fs::path data = tmp.path() / "data";
  const fs::path folder = data / "nibblot2";
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"HOME", (tmp.path() / "home").string()}, {"XDG_DATA_HOME", data.string()}};
  const Bytes installedLevels = readFile(installedData() / "NIBBLOT.VEL");
  ASSERT_EQ(installedLevels.size(), 6481u);
  const auto colours = e2e::windowColours(fs::path(NIB_DATA_DIR) / "WORLD1.COL");
  const auto rgb = [&colours](std::size_t i) { return colours[i]; };
  const auto walls = [&](const Screenshot& s) {
    int n = 0;
    for (int c = 0; c < 32; ++c) {
      for (int r = 0; r < 20; ++r) n += planar(s, 45 + 11 * c, 45 + 11 * r) == rgb(1);
    }
    return n;
  };

  // The editor loads the player's copy of the levels, changes level 1's Normal count to 4 and
  // saves.
  start("nibblot2-editor", "Nibblot 2 level editor", environment);
  shotWhen([&](const Screenshot& s) { return planar(s, 3, 3) == rgb(25); });
  x.typeKey(window, "F4");
  for (const char* k : {"shift+n", "shift+i", "shift+b", "shift+b", "shift+l", "shift+o", "shift+t",
                        "period", "shift+v", "shift+e", "shift+l", "Return", "F3"})
    x.typeKey(window, k);
  EXPECT_GT(walls(shotWhen([&](const Screenshot& s) { return walls(s) > 50; })), 50)
      << "the user's level file was not loaded";
  for (const char* k : {"F5", "BackSpace", "4", "Return", "F2"}) x.typeKey(window, k);
  Bytes edited = installedLevels;
  edited[41 + 640] = 4;
  for (int i = 0; i < 200 && readFile(folder / "NIBBLOT.VEL") != edited; ++i) usleep(50000);
  x.typeKey(window, "alt+x");
  EXPECT_EQ(x.waitForExit(20000), 0);
  ASSERT_EQ(readFile(folder / "NIBBLOT.VEL"), edited) << "the editor did not save there";
  EXPECT_EQ(readFile(installedData() / "NIBBLOT.VEL"), installedLevels);
  EXPECT_TRUE(fs::exists(folder / "dos.fnt"));

  // The next start keeps the player's file though the installed one is newer, and brings back
  // only what the player's folder lacks.
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
  fs::last_write_time(folder / "NIBBLOT.VEL", longAgo);
  fs::remove(folder / "SCREEN.CEL");
  std::ofstream(folder / "notes.txt") << "mine\n";
  start("nibblot2", "Nibblot 2 - Maze Madness", environment);
  EXPECT_TRUE(titleBarShown(shotWhen(titleBarShown))) << "no start-up screen";
  x.requestClose(window);
  EXPECT_EQ(x.waitForExit(20000), 0);
  EXPECT_EQ(readFile(folder / "NIBBLOT.VEL"), edited);
  EXPECT_EQ(fs::last_write_time(folder / "NIBBLOT.VEL"), longAgo);
  EXPECT_EQ(readFile(folder / "SCREEN.CEL"), readFile(installedData() / "SCREEN.CEL"));
  EXPECT_EQ(readText(folder / "notes.txt"), "mine\n");
  EXPECT_TRUE(fs::is_empty(tmp.path() / "elsewhere"));
}

// Root's editor saving under the names that the player's folder links to the installed data
// set: the saves become files of the player's own, the installed files stay as installed, and
// the game reads the player's. On a copy of the installed tree, so that a save that did write
// through the links harms no other test.
TEST_F(InstalledGame, SavesUnderLinkedNamesBecomeThePlayersOwnFilesAndLeaveTheInstalledOnes) {
  if (geteuid() != 0) GTEST_SKIP() << "saves over the installed files matter as root: run as root";
  const fs::path copy = tmp.path() / "installed";
  const Ran copied = run("cp -a '" + root().string() + "' '" + copy.string() + "'");
  ASSERT_EQ(copied.status, 0) << copied.output;
  launchers = copy / fs::relative(programs(), root());
  const fs::path folder = tmp.path() / "home/.local/share/nibblot2";
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"HOME", (tmp.path() / "home").string()}, {"XDG_DATA_HOME", ""}};
  const auto colours = e2e::windowColours(fs::path(NIB_DATA_DIR) / "WORLD1.COL");
  // A file name as typed: capitals with Shift, the dot by its key's name.
  const auto typeName = [this](const std::string& name) {
    for (const char c : name) {
      std::string key(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      if (c == '.') key = "period";
      if (std::isupper(static_cast<unsigned char>(c))) key = "shift+" + key;
      x.typeKey(window, key);
    }
  };
  // Level 0 all Walls, saved whole as a level file (F2) and alone as a maze file (F8).
  const std::string header = "NIBBLOT 2 - MAZE MADNESS. Level file.";
  Bytes levels(header.begin(), header.end());
  levels.insert(levels.end(), {0x1A, 0, 0, 0});
  levels.resize(levels.size() + 10 * 644, 0);
  std::fill_n(levels.begin() + 41, 640, std::uint8_t{1});
  const Bytes maze(640, 1);

  start("nibblot2-editor", "Nibblot 2 level editor", environment);
  shotWhen([&](const Screenshot& s) { return planar(s, 3, 3) == colours[25]; });
  ASSERT_TRUE(fs::is_symlink(folder / "WORLD1.COL") && fs::is_symlink(folder / "SCREEN.CEL"))
      << "the player's folder does not link the installed files";
  x.typeKey(window, "1");
  x.typeKey(window, "Delete");
  x.typeKey(window, "F4");
  typeName("WORLD1.COL");
  x.typeKey(window, "Return");
  x.typeKey(window, "F2");
  for (int i = 0; i < 200 && readFile(folder / "WORLD1.COL") != levels; ++i) usleep(50000);
  x.typeKey(window, "F4");
  for (int i = 0; i < 10; ++i) x.typeKey(window, "BackSpace");
  typeName("SCREEN.CEL");
  x.typeKey(window, "Return");
  x.typeKey(window, "F8");
  for (int i = 0; i < 200 && readFile(folder / "SCREEN.CEL") != maze; ++i) usleep(50000);
  x.typeKey(window, "alt+x");
  EXPECT_EQ(x.waitForExit(20000), 0);

  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(copy)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    ++files;
    const fs::path name = fs::relative(e.path(), copy);
    EXPECT_TRUE(readFile(e.path()) == readFile(root() / name)) << name << " was written";
  }
  EXPECT_GT(files, 20);
  for (const auto& [name, saved] :
       {std::pair{"WORLD1.COL", levels}, std::pair{"SCREEN.CEL", maze}}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::is_symlink(folder / name)) << "still a link";
    EXPECT_TRUE(fs::is_regular_file(folder / name));
    EXPECT_EQ(readFile(folder / name), saved) << "the saved bytes";
  }

  // The player's game reads the player's SCREEN.CEL, a maze where a picture belongs, and says
  // so until a key; another player's game starts as installed.
  x.captureStderr((tmp.path() / "out/stderr.txt").string());
  start("nibblot2", "Nibblot 2 - Maze Madness", environment);
  for (int i = 0; i < 100 && x.running(); ++i) {
    x.typeKey(window, "space");
    usleep(200000);
  }
  EXPECT_NE(x.waitForExit(20000), 0);
  EXPECT_NE(readText(tmp.path() / "out/stderr.txt").find("SCREEN.CEL: not a picture"),
            std::string::npos)
      << readText(tmp.path() / "out/stderr.txt");
  x.captureStderr("");
  start("nibblot2", "Nibblot 2 - Maze Madness",
        {{"HOME", (tmp.path() / "other").string()}, {"XDG_DATA_HOME", ""}});
  // Past the start-up screen, which has read SCREEN.CEL, into the level number's picture.
  EXPECT_TRUE(titleBarShown(shotWhen(titleBarShown))) << "no start-up screen for another player";
  x.typeKey(window, "space");
  const Screenshot number =
      shotWhen([](const Screenshot& s) { return !titleBarShown(s) && colourCount(s) > 8; });
  EXPECT_TRUE(number.width > 0 && !titleBarShown(number) && colourCount(number) > 8)
      << "another player's game did not get past its start-up screen";
  x.requestClose(window);
  EXPECT_EQ(x.waitForExit(20000), 0);
}

}  // namespace
}  // namespace nib::install
