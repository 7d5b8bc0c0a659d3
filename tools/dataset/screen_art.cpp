// SPDX-License-Identifier: GPL-2.0-or-later
// Draws the start picture: every shape is filled from a 16-colour ramp by its lighting, with an
// ordered dither between neighbouring shades, and outlined in the outline colour.
#include "screen_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "screen_util.h"

namespace nib::dataset {

namespace {

// Fixed palette numbers used directly by the drawing code. Ramps must start at 16 or above, so
// they cannot overwrite these colours.
constexpr std::uint8_t ColourOutline = 1, ColourEyeWhite = 2, ColourPupil = 3, ColourMouth = 4,
                       ColourInnerEar = 5;

// A run of neighbouring palette numbers from first, the colour for shade 0, to first + count - 1,
// the colour for shade 1.
struct Ramp {
  int first = 0, count = 1;
};

// One "keyword key=value ..." line of scene.txt.
struct Entry {
  std::filesystem::path path;
  int line = 0;
  std::string keyword;
  // Words without '=' are stored under "#1", "#2" and so on by their place in the line. If a key
  // is given twice, the later value replaces the earlier one.
  std::map<std::string, std::string> values;

  double number(const std::string& key) const {
    const auto it = values.find(key);
    if (it == values.end()) sourceError(path, line, keyword + " needs " + key + "=");
    return parseNumber(path, line, it->second);
  }
  const std::string& word(const std::string& key) const {
    const auto it = values.find(key);
    if (it == values.end()) sourceError(path, line, keyword + " needs " + key + "=");
    return it->second;
  }
};

// Draws straight into the picture's pixels through a reference, so it must not outlive that
// picture. Ramps are added while the scene is run, so a ramp has to stand above the shapes that
// use it.
class Canvas {
 public:
  std::array<std::uint8_t, ScreenWidth * ScreenHeight>& px;
  std::map<std::string, Ramp> ramps;

  const Ramp& ramp(const Entry& e, const std::string& key) const {
    const auto it = ramps.find(e.word(key));
    if (it == ramps.end()) sourceError(e.path, e.line, "no ramp called '" + e.word(key) + "'");
    return it->second;
  }

  // Shade 0 (dark) .. 1 (light) as a colour of the ramp, dithered by position.
  static std::uint8_t shade(const Ramp& r, double s, int x, int y) {
    static constexpr int Bayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The matrix adds between -0.47 and +0.47 before rounding. With 5 colours and a shade of 0.6
    // the level is 2.4: the matrix values 10 to 15 lift it to colour 3 and the other ten pixels of
    // each 4 by 4 tile get colour 2. Shades outside 0 to 1 are clamped first, so callers may add
    // highlights freely.
    const double level =
        std::clamp(s, 0.0, 1.0) * (r.count - 1) + (Bayer[y & 3][x & 3] + 0.5) / 16 - 0.5;
    return static_cast<std::uint8_t>(
        r.first + std::clamp(static_cast<int>(std::lround(level)), 0, r.count - 1));
  }

  // Pixels off the screen are dropped, so shapes may hang over an edge.
  void put(int x, int y, std::uint8_t c) {
    if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) px[y * ScreenWidth + x] = c;
  }

  // Fills the pixels of the box for which `inside` holds with `colour`, and rings the shape
  // with `outline` pixels of the outline colour.
  void shape(int x0, int y0, int x1, int y1, int outline,
             const std::function<bool(int, int)>& inside,
             const std::function<std::uint8_t(int, int)>& colour) {
    // The mask is wider than the box by the outline on every side, which leaves room for the ring.
    // A box 10 pixels wide with an outline of 1 has a mask 12 wide.
    const int w = x1 - x0 + 1 + 2 * outline, h = y1 - y0 + 1 + 2 * outline;
    std::vector<char> mask(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      // The test also runs on the margin around the box, in screen coordinates. It must therefore
      // be false outside the shape by itself, unless outline is 0 and there is no margin.
      for (int x = 0; x < w; ++x) mask[y * w + x] = inside(x0 - outline + x, y0 - outline + y);
    }
    const auto in = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < w && y < h && mask[y * w + x];
    };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int sx = x0 - outline + x, sy = y0 - outline + y;
        if (in(x, y)) {
          put(sx, sy, colour(sx, sy));
          continue;
        }
        bool near = false;
        // Looks for a shape pixel in the square around this one, diagonals included. With an
        // outline of 0 the square is the pixel itself, which is known to be outside, so no ring is
        // drawn.
        for (int dy = -outline; dy <= outline && !near; ++dy) {
          for (int dx = -outline; dx <= outline && !near; ++dx) near = in(x + dx, y + dy);
        }
        if (near) put(sx, sy, ColourOutline);
      }
    }
  }
};

// Light from the upper left, in front: the shade of a sphere's point with normal (nx, ny, nz).
double light(double nx, double ny, double nz) {
  // The light vector has a length of almost exactly 1, so diffuse peaks near 1 for a normal facing
  // it. y grows downward, so the negative ly means light from above.
  const double lx = -0.45, ly = -0.6, lz = 0.66;
  const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
  // The high power keeps the highlight small. Facing the light, the base is about 0.93 and the
  // power about 0.28, which gives 0.18 + 0.70 + 0.11 = 0.99 in all; at the middle of a sphere the
  // highlight adds almost nothing and the shade is about 0.64.
  const double spec = std::pow(std::max(0.0, nz * 0.2 + diffuse * 0.8), 18);
  return 0.18 + 0.7 * diffuse + 0.4 * spec;
}

double sphereShade(double dx, double dy, double r) {
  const double nx = dx / r, ny = dy / r;
  // Points beyond the radius would make the root negative. They are treated as lying on the rim,
  // with nz = 0; the ears of drawMousnter reach that far from the body's centre.
  const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
  return light(nx, ny, nz);
}

// Draws the white with its outline first and the pupil over it. The radii are divisors here, and
// the callers keep them at 2 and 3 or more.
void drawEye(Canvas& c, int x, int y, int rx, int ry, int lookX) {
  c.shape(
      x - rx, y - ry, x + rx, y + ry, 1,
      [=](int px, int py) {
        const double a = double(px - x) / rx, b = double(py - y) / ry;
        return a * a + b * b <= 1.0;
      },
      [](int, int) { return ColourEyeWhite; });
  const int pr = std::max(1, rx / 2);
  // lookX is -1, 0 or 1 and moves the pupil until its side meets the side of the eye. With rx = 4
  // the pupil has radius 2 and moves by 2.
  const int cx = x + lookX * (rx - pr), cy = y + 1;
  for (int py = cy - pr; py <= cy + pr; ++py) {
    for (int px = cx - pr; px <= cx + pr; ++px) {
      if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= pr * pr) c.put(px, py, ColourPupil);
    }
  }
  c.put(cx - pr / 2, cy - pr / 2, ColourEyeWhite);  // a glint makes the eye friendly
}

// The rows of text art after the line holding only `marker`; the lines before it are comments.
std::vector<std::string> artRows(const std::filesystem::path& path, const std::string& marker,
                                 int& firstLine) {
  std::vector<std::string> rows;
  bool started = false;
  for (const SourceLine& line : sourceLines(path)) {
    if (!started) {
      started = line.text == marker;
      // Overwritten for each line up to and including the marker and then left alone, so it ends
      // as the number of the line after the marker.
      firstLine = line.number + 1;
      continue;
    }
    if (line.text.empty()) continue;
    rows.push_back(line.text);
  }
  if (!started) sourceError(path, 1, "no line '" + marker + "' before the rows");
  return rows;
}

void drawMaze(Canvas& c, const Entry& e, const std::filesystem::path& artPath) {
  int firstLine = 1;
  const std::vector<std::string> rows = artRows(artPath, "maze", firstLine);
  // All rows are checked before anything is drawn, because the code below indexes rows[cy][cx] for
  // 20 rows of 32 cells without testing lengths.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].size() != 32 || rows[i].find_first_not_of("#.o ") != std::string::npos) {
      sourceError(artPath, firstLine + static_cast<int>(i),
                  "a maze row is 32 of '#', '.', 'o' and ' '");
    }
  }
  if (rows.size() != 20) sourceError(artPath, firstLine, "the maze has 20 rows");
  const Ramp& wall = c.ramp(e, "ramp");
  const Ramp& floor = c.ramp(e, "floor");
  const Ramp& food = c.ramp(e, "food");
  const Ramp& cracker = c.ramp(e, "cracker");
  // Cells outside the maze count as open, so the border walls are set in from the edge of the
  // screen as well.
  const auto isWall = [&](int cx, int cy) {
    return cx >= 0 && cy >= 0 && cx < 32 && cy < 20 && rows[cy][cx] == '#';
  };
  // A wall pixel: inside a wall cell and at least 2 pixels from any side that faces floor, so
  // the walls are rounded bars with floor between them.
  const auto wallPixel = [&](int x, int y) {
    const int cx = x / 10, cy = y / 10, fx = x % 10, fy = y % 10;
    // The range test has to catch negative pixels, because division rounds toward zero: x = -1
    // would otherwise land in cell column 0.
    if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight || !isWall(cx, cy)) return false;
    // A side that joins another wall cell runs to the cell's edge, 0 or 9, so bars connect without
    // a gap. An open side stops at 2 or 7, which makes a free-standing bar 6 pixels thick.
    const int l = isWall(cx - 1, cy) ? 0 : 2, r = isWall(cx + 1, cy) ? 9 : 7;
    const int t = isWall(cx, cy - 1) ? 0 : 2, b = isWall(cx, cy + 1) ? 9 : 7;
    if (fx < l || fx > r || fy < t || fy > b) return false;
    // Round the outer corners.
    const int ox = fx < l + 1 ? l + 1 - fx : fx > r - 1 ? fx - (r - 1) : 0;
    const int oy = fy < t + 1 ? t + 1 - fy : fy > b - 1 ? fy - (b - 1) : 0;
    // ox and oy are nonzero only on the outermost column and row of the bar, so just the corner
    // pixel is dropped, such as (2, 2) in a lone cell. Where the wall passes straight through the
    // cell the pixel is kept.
    return ox == 0 || oy == 0 || (l == 0 && r == 9) || (t == 0 && b == 9);
  };
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      // The floor goes from a shade of 0.15 at the top to almost 0.70 at the bottom.
      c.put(x, y, Canvas::shade(floor, 0.15 + 0.55 * y / ScreenHeight, x, y));
    }
  }
  c.shape(0, 0, ScreenWidth - 1, ScreenHeight - 1, 1, wallPixel, [&](int x, int y) {
    // Raised bars: lit where the floor is above or to the left, dark toward the lower right.
    double s = 0.55;
    // The first match wins, so a pixel on both the top and left edges gets the top's shade. Top
    // and bottom edges are two pixels deep, the sides one.
    if (!wallPixel(x, y - 1) || !wallPixel(x, y - 2))
      s = 0.95;
    else if (!wallPixel(x - 1, y))
      s = 0.8;
    else if (!wallPixel(x, y + 1) || !wallPixel(x, y + 2))
      s = 0.2;
    else if (!wallPixel(x + 1, y))
      s = 0.35;
    return Canvas::shade(wall, s, x, y);
  });
  for (int cy = 0; cy < 20; ++cy) {
    for (int cx = 0; cx < 32; ++cx) {
      const int x = cx * 10 + 5, y = cy * 10 + 5;
      if (rows[cy][cx] == '.') {
        // A dot is 2 by 2 pixels around the middle of the cell. The test that is true everywhere
        // works only because the outline is 0.
        c.shape(
            x - 1, y - 1, x, y, 0, [](int, int) { return true; },
            [&](int px, int py) {
              // Three of the four pixels are bright and the lower right one is darker.
              return Canvas::shade(food, px < x || py < y ? 1.0 : 0.6, px, py);
            });
      } else if (rows[cy][cx] == 'o') {
        c.shape(
            x - 3, y - 3, x + 3, y + 3, 1,
            [=](int px, int py) { return (px - x) * (px - x) + (py - y) * (py - y) <= 10; },
            [&](int px, int py) {
              return Canvas::shade(cracker, sphereShade(px - x, py - y, 3.5), px, py);
            });
      }
    }
  }
}

void drawTitle(Canvas& c, const Entry& e, const std::filesystem::path& artPath) {
  int firstLine = 1;
  const std::vector<std::string> rows = artRows(artPath, "title", firstLine);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].find_first_not_of("#.") != std::string::npos) {
      sourceError(artPath, firstLine + static_cast<int>(i), "a title row is made of '#' and '.'");
    }
  }
  if (rows.empty()) sourceError(artPath, firstLine, "the title has no rows");
  const int x0 = static_cast<int>(e.number("x")), y0 = static_cast<int>(e.number("y"));
  const int bx = static_cast<int>(e.number("blockx")), by = static_cast<int>(e.number("blocky"));
  const auto shadowColour = static_cast<std::uint8_t>(e.number("shadow"));
  const Ramp& gold = c.ramp(e, "ramp");
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.size());
  const int height = static_cast<int>(rows.size()) * by;
  const auto art = [&](int x, int y) {
    // Needed before the division, which would turn -1 into column or row 0 and thicken the letters
    // on the left and top.
    if (x < 0 || y < 0) return false;
    const std::size_t col = static_cast<std::size_t>(x / bx),
                      row = static_cast<std::size_t>(y / by);
    // Rows may differ in length; columns past the end of a short row count as empty.
    return row < rows.size() && col < rows[row].size() && rows[row][col] == '#';
  };
  const int w = static_cast<int>(width) * bx;
  // A drop shadow, then the letters: a gradient from deep orange at the foot to pale gold at the
  // top, with a bright top edge and a dark lower edge on each stroke.
  c.shape(
      x0 + 3, y0 + 3, x0 + 3 + w, y0 + 3 + height, 0,
      [&](int x, int y) { return art(x - x0 - 3, y - y0 - 3); },
      [&](int, int) { return shadowColour; });
  // Drawn after the shadow so that the letters and their outline cover it.
  c.shape(
      x0, y0, x0 + w, y0 + height, 1, [&](int x, int y) { return art(x - x0, y - y0); },
      [&](int x, int y) {
        // Falls from 1.0 at the top to nearly 0.25 at the foot. Halfway down it is 0.625, which
        // becomes 0.975 on a top edge, 0.325 on a lower edge and 0.775 on a left edge.
        double s = 1.0 - 0.75 * (y - y0) / height;
        if (!art(x - x0, y - y0 - 1))
          s += 0.35;
        else if (!art(x - x0, y - y0 + 1))
          s -= 0.3;
        else if (!art(x - x0 - 1, y - y0))
          s += 0.15;
        return Canvas::shade(gold, s, x, y);
      });
}

void drawPlate(Canvas& c, const Entry& e) {
  const int x0 = static_cast<int>(e.number("x")), y0 = static_cast<int>(e.number("y"));
  const int x1 = x0 + static_cast<int>(e.number("w")) - 1,
            y1 = y0 + static_cast<int>(e.number("h")) - 1;
  const Ramp& r = c.ramp(e, "ramp");
  const auto inside = [=](int x, int y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const int dx = std::max({x0 + 3 - x, x - (x1 - 3), 0}),
              dy = std::max({y0 + 3 - y, y - (y1 - 3), 0});
    return dx * dx + dy * dy <= 10;
  };
  c.shape(x0, y0, x1, y1, 1, inside, [&](int x, int y) {
    double s = 0.92 - 0.2 * (y - y0) / (y1 - y0);  // light, so dark text reads on it
    if (!inside(x, y - 1) || !inside(x - 1, y)) s = 1.0;
    // Comes after the bright edge, so the dark one wins where both apply, as at the lower left and
    // upper right corners.
    if (!inside(x, y + 1) || !inside(x + 1, y)) s = 0.3;
    return Canvas::shade(r, s, x, y);
  });
}

void drawNibblot(Canvas& c, const Entry& e) {
  const int cx = static_cast<int>(e.number("x")), cy = static_cast<int>(e.number("y"));
  const int r = static_cast<int>(e.number("r"));
  const double mouth = e.number("mouth");  // half-angle of the open mouth in radians
  const Ramp& body = c.ramp(e, "ramp");
  const auto inside = [=](int x, int y) {
    const double dx = x - cx, dy = y - cy;
    if (dx * dx + dy * dy > r * r) return false;
    // Cuts a wedge out of the right half, by the same angle above and below the middle. As the
    // wedge is outside the shape, the outline follows the mouth too.
    return !(dx > 0 && std::abs(std::atan2(dy, dx)) < mouth);  // facing right
  };
  c.shape(cx - r, cy - r, cx + r, cy + r, 1, inside,
          [&](int x, int y) { return Canvas::shade(body, sphereShade(x - cx, y - cy, r), x, y); });
  // The eye scales with the body: r = 24 puts it 4 right of and 12 above the centre, with radii 6
  // and 8, looking right.
  drawEye(c, cx + r / 6, cy - r / 2, std::max(2, r / 4), std::max(3, r / 3), 1);
}

void drawMousnter(Canvas& c, const Entry& e) {
  const int cx = static_cast<int>(e.number("x")), cy = static_cast<int>(e.number("y"));
  const int r = static_cast<int>(e.number("r"));
  const Ramp& body = c.ramp(e, "ramp");
  // For r = 20 the ears have radius 8 and their centres lie 14 to each side and 16 above the
  // body's centre.
  const int earR = r * 4 / 10, earY = cy - r + earR / 2, earDX = r * 7 / 10;
  const auto inEar = [=](int x, int y, int side) {
    const int ex = cx + side * earDX;
    return (x - ex) * (x - ex) + (y - earY) * (y - earY) <= earR * earR;
  };
  // A dome over a skirt that ends in three rounded feet.
  const auto inBody = [=](int x, int y) {
    const int dx = x - cx, dy = y - cy;
    if (dy <= 0) return dx * dx + dy * dy <= r * r;
    if (std::abs(dx) > r || dy > r) return false;
    // The cosine runs through three full periods from the left side to the right, so the lower
    // edge swings between r - 6 and r.
    const double foot = std::cos((dx + r) * 3.0 * 3.14159265 / r);
    return dy < r - 3 + 3 * foot;
  };
  const auto shadeBody = [&](int x, int y) {
    // Below the centre the height is held at 0, so the skirt is shaded like an upright cylinder
    // that continues the dome; the term in y then darkens it by up to 0.12 toward the bottom.
    const int dy = std::min(0, y - cy);
    return Canvas::shade(
        body, sphereShade(x - cx, dy * 0.9, r * 1.05) - (y > cy ? 0.12 * (y - cy) / r : 0), x, y);
  };
  // The ears come before the body, which then covers their lower parts.
  for (int side : {-1, 1}) {
    c.shape(
        cx + side * earDX - earR, earY - earR, cx + side * earDX + earR, earY + earR, 1,
        [&](int x, int y) { return inEar(x, y, side); },
        [&](int x, int y) {
          const int ex = cx + side * earDX;
          const bool inner =
              (x - ex) * (x - ex) + (y - earY) * (y - earY) <= (earR - 2) * (earR - 2);
          return inner ? ColourInnerEar : shadeBody(x, y);
        });
  }
  c.shape(cx - r, cy - r, cx + r, cy + r, 1, inBody, shadeBody);
  const int eyeRX = std::max(2, r / 4), eyeRY = std::max(3, r / 3);
  drawEye(c, cx - r / 3, cy - r / 5, eyeRX, eyeRY, -1);
  drawEye(c, cx + r / 3 - 1, cy - r / 5, eyeRX, eyeRY, -1);
  // A wide grin with two fangs.
  for (int x = cx - r / 2; x <= cx + r / 2; ++x) {
    // A parabola that is 2 pixels lower in the middle than at the ends, where 2 * (x - cx) / r is
    // about 1 either way and the offset is 0.
    const int y =
        cy + r / 3 + static_cast<int>(std::lround(2.0 * (1 - std::pow(2.0 * (x - cx) / r, 2))));
    c.put(x, y, ColourMouth);
    c.put(x, y + 1, ColourOutline);
    // The fangs are two white pixels below the mouth line. They must be drawn after the outline
    // pixel above, since they replace it.
    if (x == cx - r / 4 || x == cx + r / 4)
      c.put(x, y + 2, ColourEyeWhite), c.put(x, y + 1, ColourEyeWhite);
  }
}

// The key of the k-th plain word of an entry. (Built by appending: "#" + std::to_string(k)
// trips a false -Wrestrict warning of GCC 12 at -O3.)
std::string positional(std::size_t k) {
  std::string key = "#";
  key += std::to_string(k);
  return key;
}

// Reads the whole scene before anything is drawn and keeps the order of the lines, which is also
// the order of painting.
std::vector<Entry> readScene(const std::filesystem::path& path) {
  std::vector<Entry> entries;
  for (const SourceLine& line : sourceLines(path)) {
    const std::vector<std::string> words = splitWords(stripComment(line.text));
    if (words.empty()) continue;
    Entry e{path, line.number, words[0], {}};
    // Starts behind the keyword, so the first argument is "#1". Words with '=' count as well: a
    // plain word after one of them gets the next number, not the same one.
    for (std::size_t k = 1; k < words.size(); ++k) {
      const std::size_t eq = words[k].find('=');
      if (eq == std::string::npos) {
        e.values[positional(k)] = words[k];  // a plain number, for colour and ramp
      } else {
        e.values[words[k].substr(0, eq)] = words[k].substr(eq + 1);
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

// Runs the scene entries in file order, so later shapes cover earlier ones. Pixels hold palette
// numbers, so a plain colour may be given before or after the shapes that use it, whereas a ramp
// must be known first.
StartPicture drawStartPicture(const Context& ctx) {
  const std::filesystem::path dir = ctx.sources / "screen";
  StartPicture picture;
  Canvas canvas{picture.pixels, {}};
  bool colourZeroSet = false;
  for (const Entry& e : readScene(dir / "scene.txt")) {
    const auto arg = [&](int k) { return e.number(positional(k)); };
    const auto component = [&](int k) {
      const double v = arg(k);
      if (v < 0 || v > 63) sourceError(e.path, e.line, "a colour component is 0..63");
      return v;
    };
    if (e.keyword == "colour") {
      const int index = static_cast<int>(arg(1));
      if (index < 0 || index > 255) sourceError(e.path, e.line, "a colour number is 0..255");
      for (int k = 0; k < 3; ++k)
        picture.palette[index * 3 + k] = static_cast<std::uint8_t>(component(2 + k));
      colourZeroSet |= index == 0;
    } else if (e.keyword == "ramp") {
      const std::string& name = e.word("#1");
      const Ramp r{static_cast<int>(arg(2)), static_cast<int>(arg(3))};
      // At least two colours are needed because the blend below divides by count - 1.
      if (r.count < 2 || r.first < 16 || r.first + r.count > 256) {
        sourceError(e.path, e.line, "a ramp has at least 2 colours within 16..255");
      }
      for (int i = 0; i < r.count; ++i) {
        const double t = double(i) / (r.count - 1);
        for (int k = 0; k < 3; ++k) {
          // Blends from components 4 to 6 at the first colour to components 7 to 9 at the last.
          // Going from 10 to 50 over 5 colours gives 10, 20, 30, 40, 50.
          const double v = component(4 + k) + t * (component(7 + k) - component(4 + k));
          picture.palette[(r.first + i) * 3 + k] = static_cast<std::uint8_t>(std::lround(v));
        }
      }
      canvas.ramps[name] = r;
    } else if (e.keyword == "maze") {
      drawMaze(canvas, e, dir / "maze.txt");
    } else if (e.keyword == "title") {
      drawTitle(canvas, e, dir / "title.txt");
    } else if (e.keyword == "plate") {
      drawPlate(canvas, e);
    } else if (e.keyword == "nibblot") {
      drawNibblot(canvas, e);
    } else if (e.keyword == "mousnter") {
      drawMousnter(canvas, e);
    } else {
      sourceError(e.path, e.line, "unknown entry '" + e.keyword + "'");
    }
  }
  // Checked after the loop because colour 0 may be set on any line of the scene.
  if (!colourZeroSet) sourceError(dir / "scene.txt", 1, "colour 0, the text colour, is not given");
  return picture;
}

}  // namespace nib::dataset
