// SPDX-License-Identifier: GPL-2.0-or-later
// The background designs: each turns its parameters into a 320 x 200 picture in palette runs, so
// that rotating a run in power mode makes the picture flow.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>

#include "worlds_art.h"

namespace nib::dataset::worlds {

namespace {

// A run of palette entries a design shades with.
struct Run {
  int first, last;
  int size() const { return last - first + 1; }
  // Entry for t in [0, 1], clamped.
  std::uint8_t at(double t) const {
    // A t of exactly 1 floors to size(), one past the end, so the clamp brings it back to the last
    // entry. For the run 10..19, t = 0.35 gives step 3 and entry 13, and t = -0.2 gives entry 10.
    const int i = std::clamp(static_cast<int>(std::floor(t * size())), 0, size() - 1);
    return static_cast<std::uint8_t>(first + i);
  }
  // Entry for any phase, wrapping round the run, for runs that rotate without a seam.
  std::uint8_t wrapped(double phase) const {
    const int n = size();
    // C++ % keeps the sign of its left side, so n is added and the remainder taken again. With n =
    // 16 a phase of -0.1 floors to -2 and lands on step 14; without the second step a negative
    // phase would leave the run.
    const int i = ((static_cast<int>(std::floor(phase * n)) % n) + n) % n;
    return static_cast<std::uint8_t>(first + i);
  }
};

// The parameters of one background, each looked up by name; any left unread is a mistake.
class Params {
 public:
  // Only a reference is kept, so the Background must outlive this object.
  explicit Params(const Background& b) : b_(b) {}

  const Background::Value& get(const std::string& key, std::size_t count) {
    // Each typed reader below comes through here, so asking for a key is what marks it as known to
    // the design.
    used_.insert(key);
    const auto found = b_.values.find(key);
    if (found == b_.values.end()) {
      sourceError(b_.source, b_.line, b_.file + " needs \"" + key + "\"");
    }
    if (found->second.numbers.size() != count) {
      sourceError(b_.source, found->second.line,
                  key + " takes " + std::to_string(count) + " number(s)");
    }
    return found->second;
  }
  double number(const std::string& key, double low, double high) {
    const Background::Value& v = get(key, 1);
    if (v.numbers[0] < low || v.numbers[0] > high) {
      sourceError(b_.source, v.line,
                  key + " lies from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return v.numbers[0];
  }
  std::vector<double> numbers(const std::string& key, std::size_t count) {
    return get(key, count).numbers;
  }
  Run run(const std::string& key) {
    const Background::Value& v = get(key, 2);
    const int first = static_cast<int>(v.numbers[0]), last = static_cast<int>(v.numbers[1]);
    // Comparing the truncated value with the original rejects fractions such as 16.5. Entry 0 is
    // refused, and last must exceed first, so a Run read here has at least two entries and the
    // divisions by size() hold.
    if (first != v.numbers[0] || last != v.numbers[1] || first < 1 || last > 255 || last <= first) {
      sourceError(b_.source, v.line, key + " is a run of entries FIRST LAST, 1..255, upward");
    }
    return {first, last};
  }
  bool has(const std::string& key) const { return b_.values.contains(key); }
  // Call this once the design has read its parameters; before that, valid keys would still count
  // as unknown.
  void finish() const {
    for (const auto& [key, value] : b_.values) {
      if (!used_.contains(key)) {
        sourceError(b_.source, value.line, "\"" + key + "\" means nothing to " + b_.design);
      }
    }
  }

 private:
  const Background& b_;
  std::set<std::string> used_;
};

// Ordered dither: an offset in [-0.5, 0.5) that breaks the bands between neighbouring entries.
double bayer(int x, int y) {
  static constexpr int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The sixteen offsets run from -0.46875 to 0.46875. Designs divide them by the run's size, so
  // with dither at 1 a pixel moves by less than half an entry.
  return (m[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
}

std::uint32_t hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
  // Unsigned arithmetic wraps by definition, and nothing but the arguments goes in, so a seed
  // gives the same picture on each run.
  std::uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}
double unit(std::uint32_t h) {
  // The low 24 bits over 2^24 give a value in [0, 1) that never reaches 1.
  return (h & 0xFFFFFF) / double(0x1000000);
}

// Smooth value noise in [0, 1] with features about `scale` pixels across.
double valueNoise(double x, double y, std::uint32_t seed) {
  // Coordinates here count lattice cells, not pixels; fractalNoise has already divided by its
  // scale. The four corners of the cell get hashed values, and the point blends them across, then
  // down.
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::uint32_t>(static_cast<std::int32_t>(fx));
  const auto iy = static_cast<std::uint32_t>(static_cast<std::int32_t>(fy));
  // The curve is flat at 0 and 1, so neighbouring cells meet without a visible crease. For t =
  // 0.25 it gives 0.15625.
  auto smooth = [](double t) { return t * t * (3 - 2 * t); };
  const double tx = smooth(x - fx), ty = smooth(y - fy);
  const double a = unit(hash(ix, iy, seed)), b = unit(hash(ix + 1, iy, seed));
  const double c = unit(hash(ix, iy + 1, seed)), d = unit(hash(ix + 1, iy + 1, seed));
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}
double fractalNoise(double x, double y, double scale, int octaves, std::uint32_t seed) {
  double sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave halves the weight and the feature size, and its own seed keeps the lattices from
    // repeating one another.
    sum += weight * valueNoise(x / scale, y / scale, seed + o * 101);
    total += weight;
    weight *= 0.5;
    scale *= 0.5;
  }
  // Dividing by the summed weights keeps the result in [0, 1]; three octaves weigh 1 + 0.5 + 0.25
  // = 1.75. At least one octave is needed for a total above zero.
  return sum / total;
}

template <typename F>
Pixels paint(F&& pixel) {
  Pixels out(static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) out[y * ScreenWidth + x] = pixel(x, y);
  }
  return out;
}

// Interfering sine waves, bent by a slow warp, wrapped round a cyclic run: water ripples.
Pixels waves(Params& p) {
  const Run run = p.run("run");
  struct Wave {
    double kx, ky, amplitude;
  };
  std::vector<Wave> list;
  double total = 0;
  for (const char* key : {"wave1", "wave2", "wave3"}) {
    const std::vector<double> w = p.numbers(key, 3);  // wavelength, angle, amplitude
    const double a = w[1] * std::numbers::pi / 180;
    // The wave number is split along x and y by the angle, which the source gives in degrees.
    // Wavelengths under one pixel count as one.
    const double k = 2 * std::numbers::pi / std::max(1.0, w[0]);
    list.push_back({k * std::cos(a), k * std::sin(a), w[2]});
    total += std::abs(w[2]);
  }
  const std::vector<double> warp = p.numbers("warp", 2);  // amplitude, wavelength
  const double cycles = p.number("cycles", 0.1, 20);
  const double dither = p.number("dither", 0, 1);
  return paint([&](int x, int y) {
    // Each axis is displaced by a sine of the other one, which bends the straight wave fronts; the
    // 1.3 keeps the two displacements out of step.
    const double wx = x + warp[0] * std::sin(2 * std::numbers::pi * y / warp[1]);
    const double wy = y + warp[0] * std::sin(2 * std::numbers::pi * x / warp[1] + 1.3);
    double v = 0;
    for (const Wave& w : list) v += w.amplitude * std::sin(w.kx * wx + w.ky * wy);
    // Dividing by the summed absolute amplitudes holds v / total within -1..1, so the phase spans
    // at most twice `cycles` turns: with cycles = 2 it goes from -2 to 2.
    return run.wrapped(cycles * v / total + dither * bayer(x, y) / run.size());
  });
}

// Slabs in a running bond, each its own shade with a soft bevel; the joints take a cyclic run.
Pixels flagstones(Params& p) {
  const Run stone = p.run("stone"), grout = p.run("grout");
  const std::vector<double> slab = p.numbers("slab", 2);
  // Eight pixels is the least that still leaves a face: two of joint, two of light bevel, two
  // plain and two of dark bevel.
  const int w = std::max(8, static_cast<int>(slab[0])), h = std::max(8, static_cast<int>(slab[1]));
  const auto seed = static_cast<std::uint32_t>(p.number("seed", 0, 1e9));
  const double spread = p.number("spread", 0, 1);
  const double texture = p.number("texture", 0, 1);
  const double dither = p.number("dither", 0, 1);
  return paint([&](int x, int y) {
    const int row = y / h;
    // Odd rows move by half a slab, and each row by a further 0 to 6 pixels of its own, so joints
    // do not line up too regularly.
    const int shifted = x + (row % 2) * (w / 2) + static_cast<int>(hash(row, 7, seed) % 7);
    const int col = shifted / w;
    const int sx = shifted % w, sy = y % h;
    if (sx < 2 || sy < 2) return grout.wrapped((x + 2 * y) / 48.0);
    const double base = 0.5 + spread * (unit(hash(col, row, seed)) - 0.5);
    // The slab's column and row go into the noise seed, so the grain breaks off at a joint instead
    // of running on through the next slab.
    double v = base + texture * (fractalNoise(x, y, 12, 3, seed + col * 31 + row) - 0.5);
    if (sx < 4 || sy < 4) v += 0.12;  // light falls from the top left
    // Where a light edge meets a dark one, at the top right and bottom left corners, the two
    // changes cancel.
    if (sx >= w - 2 || sy >= h - 2) v -= 0.12;
    return stone.at(v + dither * bayer(x, y) / stone.size());
  });
}

// A starry sky: a dark gradient, drifting clouds wrapped round a cyclic run, a scatter of stars.
Pixels nebula(Params& p) {
  const Run sky = p.run("sky"), cloud = p.run("cloud"), stars = p.run("stars");
  const auto seed = static_cast<std::uint32_t>(p.number("seed", 0, 1e9));
  const double scale = p.number("scale", 4, 400);
  const double cover = p.number("cover", 0, 1);
  const double cycles = p.number("cycles", 0.1, 20);
  const auto count = static_cast<int>(p.number("starcount", 0, 2000));
  const double dither = p.number("dither", 0, 1);
  Pixels out = paint([&](int x, int y) {
    const double n = fractalNoise(x, y * 1.4, scale, 5, seed);
    const double d = dither * bayer(x, y);
    // `cover` sets a noise threshold, not a share of the area. The phase starts at 0 on a cloud's
    // edge: with cover 0.4, cycles 2 and n = 0.8 it is 2 * 0.2 / 0.4 = 1, one full turn.
    if (n > 1 - cover) {
      return cloud.wrapped(cycles * (n - (1 - cover)) / cover + d / cloud.size());
    }
    // The top row gets 0.4 + 0.6 * n and the bottom close to 0.6 * n - 0.15; anything below zero
    // is clamped to the first sky entry.
    const double t = 0.55 * (1 - y / double(ScreenHeight)) + 0.6 * n - 0.15;
    return sky.at(t + d / sky.size());
  });
  // Stars go in after the clouds, since they overwrite finished pixels. The second hash argument
  // separates x, y and brightness, which would otherwise be the same number.
  for (int i = 0; i < count; ++i) {
    const int x = static_cast<int>(hash(i, 1, seed) % ScreenWidth);
    const int y = static_cast<int>(hash(i, 2, seed) % ScreenHeight);
    const double bright = unit(hash(i, 3, seed));
    // Squaring favours the low end of the run: a brightness of 0.5 becomes 0.25, so few stars
    // reach the top entries.
    const std::uint8_t c = stars.at(bright * bright);
    out[y * ScreenWidth + x] = c;
    // Only the brightest get a cross of four arms, and only off the border, where an arm would
    // spill into the neighbouring row or outside the picture.
    if (bright > 0.93 && x > 0 && x < ScreenWidth - 1 && y > 0 && y < ScreenHeight - 1) {
      const std::uint8_t arm = stars.at(0.3);
      for (int o : {-1, 1}) {
        out[y * ScreenWidth + x + o] = arm;
        out[(y + o) * ScreenWidth + x] = arm;
      }
    }
  }
  return out;
}

// Hexagonal cells, each domed and shaded from the top left, in borders of a cyclic run.
Pixels honeycomb(Params& p) {
  const Run fill = p.run("fill"), border = p.run("border");
  const double radius = p.number("radius", 4, 100);
  const double edge = p.number("border_width", 0.5, 10);
  const auto seed = static_cast<std::uint32_t>(p.number("seed", 0, 1e9));
  const double spread = p.number("spread", 0, 1);
  const double dither = p.number("dither", 0, 1);
  const double across = std::sqrt(3.0) * radius, down = 1.5 * radius;
  // Distance from a cell's centre to the middle of an edge; for radius 20 it is about 17.3, with
  // centres 34.6 apart and rows 30 apart.
  const double inner = radius * std::sqrt(3.0) / 2;
  return paint([&](int x, int y) {
    double best = 1e9, bx = 0, by = 0;
    int bi = 0, bj = 0;
    const int j0 = static_cast<int>(std::floor(y / down));
    // The pixel belongs to the nearest centre, and the areas nearest to centres on this staggered
    // grid are the hexagons. Neighbours start at -1 because cells cut by the left and top borders
    // have centres outside the picture.
    for (int j = j0 - 1; j <= j0 + 1; ++j) {
      const double offset = (j & 1) ? across / 2 : 0;
      const int i0 = static_cast<int>(std::floor((x - offset) / across));
      for (int i = i0 - 1; i <= i0 + 1; ++i) {
        const double cx = i * across + offset, cy = j * down;
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d < best) best = d, bx = x - cx, by = y - cy, bi = i, bj = j;
      }
    }
    double norm = std::abs(bx);  // pointy-top cells: edges face 0, 60 and 120 degrees
    for (double a : {std::numbers::pi / 3, 2 * std::numbers::pi / 3}) {
      norm = std::max(norm, std::abs(bx * std::cos(a) + by * std::sin(a)));
    }
    const double d = dither * bayer(x, y);
    // norm reaches `inner` exactly on an edge, so the difference is the distance to the nearest
    // edge. Both cells sharing an edge draw their own side, making the line about twice
    // border_width wide.
    if (inner - norm < edge) return border.wrapped((x + 3 * y) / 90.0 + d / border.size());
    const double base = 0.45 + spread * (unit(hash(bi, bj, seed)) - 0.5);
    // bx + by is negative towards the top left, which raises the shade there; the second term
    // darkens evenly from centre to rim.
    const double dome = -0.25 * (bx + by) / (2 * inner) - 0.2 * (norm / inner);
    return fill.at(base + dome + d / fill.size());
  });
}

}  // namespace

// Finds the design by name, lets it read its parameters and paint, then checks for leftovers. An
// unknown design or a bad parameter ends in sourceError rather than a partial picture.
Pixels drawBackground(const Background& background) {
  static const std::map<std::string, std::function<Pixels(Params&)>> designs = {
      {"waves", waves}, {"flagstones", flagstones}, {"nebula", nebula}, {"honeycomb", honeycomb}};
  const auto found = designs.find(background.design);
  if (found == designs.end()) {
    sourceError(background.source, background.line,
                background.file + ": design is one of waves, flagstones, nebula, honeycomb");
  }
  Params params(background);
  Pixels pixels = found->second(params);
  params.finish();
  return pixels;
}

}  // namespace nib::dataset::worlds
