// The palette entries chosen for the full-screen pictures. An 8-bit screen
// shows a picture through the colour cube without dithering: every pixel
// takes the entry its cube cell holds, and the cube gives a cell the entry
// nearest to the cell's low corner (6-bit components, sum of the channel
// differences, lowest index on a tie). The entries are chosen under that
// very rule, for what a player sees: each pixel close to its colour, and
// neighbouring pixels as far apart as they were, so that a gradient which
// crosses a cell boundary steps to a near colour instead of flipping to a
// far one in blotches and dashed lines.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <queue>
#include <unordered_map>

#include "tools/mkdata/mkdata.h"

namespace mkdata {

namespace {

constexpr int Side = 32;  // cells per channel
constexpr int CellCount = Side * Side * Side;

// A cell of the cube as the pictures fill it.
struct CellUse {
  int at[3];                 // grid position per channel, 0..31
  uint64_t pixels;
  uint64_t histogram[3][8];  // per channel, how many pixels take each of the cell's eight values
};

// Two different cells side by side (across or down) somewhere in a picture.
struct Neighbours {
  uint32_t a, b;    // indices of used cells
  int64_t count;
  int64_t step[3];  // sum over those pixel pairs of colour(a) - colour(b)
};

// The error of all the cell's pixels shown as colour e.
int64_t Spread(const CellUse& c, const uint8_t* e) {
  int64_t s = 0;
  for (int ch = 0; ch < 3; ++ch)
    for (int k = 0; k < 8; ++k) s += int64_t(c.histogram[ch][k]) * std::abs(c.at[ch] * 8 + k - int(e[ch]));
  return s;
}

// How far the cube puts an entry from a cell.
int CubeDistance(const CellUse& c, const uint8_t* e) {
  return std::abs((e[0] >> 2) - 2 * c.at[0]) + std::abs((e[1] >> 2) - 2 * c.at[1]) + std::abs((e[2] >> 2) - 2 * c.at[2]);
}

int64_t StepError(const Neighbours& p, const uint8_t* ea, const uint8_t* eb) {
  int64_t s = 0;
  for (int ch = 0; ch < 3; ++ch) s += std::abs(p.count * (int(ea[ch]) - int(eb[ch])) - p.step[ch]);
  return s;
}

struct PictureStats {
  std::vector<CellUse> cells;
  std::vector<int32_t> usedIndex;  // per cube cell, its index in cells or -1
  std::vector<Neighbours> pairs;
  std::vector<std::vector<uint32_t>> pairsOf;  // per used cell, its pairs
};

PictureStats Gather(const std::vector<std::vector<uint8_t>>& pictures, int width) {
  std::vector<CellUse> all(CellCount);
  for (int i = 0; i < CellCount; ++i) all[size_t(i)] = CellUse{{i >> 10, (i >> 5) & 31, i & 31}, 0, {}};
  auto cellOf = [](const uint8_t* p) { return uint32_t(p[0] >> 3) * 1024 + uint32_t(p[1] >> 3) * 32 + uint32_t(p[2] >> 3); };
  std::unordered_map<uint32_t, Neighbours> byKey;  // key: lower cell x 32768 + higher cell
  for (const std::vector<uint8_t>& rgb : pictures) {
    const int height = int(rgb.size() / 3 / size_t(width));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        const uint32_t cp = cellOf(p);
        CellUse& c = all[cp];
        ++c.pixels;
        for (int ch = 0; ch < 3; ++ch) ++c.histogram[ch][p[ch] & 7];
        for (const uint8_t* q : {x + 1 < width ? p + 3 : nullptr, y + 1 < height ? p + size_t(width) * 3 : nullptr}) {
          if (!q) continue;
          uint32_t cq = cellOf(q);
          if (cq == cp) continue;
          const uint8_t *lo = p, *hi = q;
          uint32_t a = cp, b = cq;
          if (a > b) std::swap(a, b), std::swap(lo, hi);
          Neighbours& n = byKey.try_emplace(a * CellCount + b, Neighbours{a, b, 0, {0, 0, 0}}).first->second;
          ++n.count;
          for (int ch = 0; ch < 3; ++ch) n.step[ch] += int(lo[ch]) - int(hi[ch]);
        }
      }
  }
  PictureStats s;
  s.usedIndex.assign(CellCount, -1);
  for (int i = 0; i < CellCount; ++i)
    if (all[size_t(i)].pixels) {
      s.usedIndex[size_t(i)] = int32_t(s.cells.size());
      s.cells.push_back(all[size_t(i)]);
    }
  std::vector<uint32_t> keys;
  keys.reserve(byKey.size());
  for (const auto& kv : byKey) keys.push_back(kv.first);
  std::sort(keys.begin(), keys.end());  // the same order on every run
  s.pairsOf.resize(s.cells.size());
  for (uint32_t k : keys) {
    Neighbours n = byKey[k];
    n.a = uint32_t(s.usedIndex[n.a]);
    n.b = uint32_t(s.usedIndex[n.b]);
    s.pairsOf[n.a].push_back(uint32_t(s.pairs.size()));
    s.pairsOf[n.b].push_back(uint32_t(s.pairs.size()));
    s.pairs.push_back(n);
  }
  return s;
}

// The colours worth an entry, around a much used cell: per channel the
// entry's 6-bit value is either the cell's corner, where the cube gives the
// entry to this cell before any other, or one above it, where the cell and
// its upper neighbour in that channel are equally near, so a colour that
// lies on the boundary shows as one entry on both sides of it. The colour
// is the mean of the pixels of the cells it is nearest to, kept within its
// 6-bit value.
std::vector<std::array<uint8_t, 3>> Offers(const PictureStats& s, size_t most) {
  std::vector<uint32_t> order(s.cells.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return s.cells[a].pixels > s.cells[b].pixels; });
  if (order.size() > most) order.resize(most);
  std::vector<std::array<uint8_t, 3>> offers;
  for (uint32_t o : order) {
    const CellUse& c = s.cells[o];
    for (int up = 0; up < 8; ++up) {
      uint64_t sum[3] = {0, 0, 0}, pixels = 0;
      for (int near = 0; near < 8; ++near) {
        if (near & ~up) continue;
        int at[3];
        for (int ch = 0; ch < 3; ++ch) at[ch] = c.at[ch] + (near >> ch & 1);
        if (at[0] >= Side || at[1] >= Side || at[2] >= Side) continue;
        const int32_t u = s.usedIndex[size_t(at[0] * 1024 + at[1] * 32 + at[2])];
        if (u < 0) continue;
        const CellUse& n = s.cells[size_t(u)];
        pixels += n.pixels;
        for (int ch = 0; ch < 3; ++ch)
          for (int k = 0; k < 8; ++k) sum[ch] += n.histogram[ch][k] * uint64_t(n.at[ch] * 8 + k);
      }
      if (up && pixels == c.pixels) continue;  // no neighbour to share with
      std::array<uint8_t, 3> colour;
      for (int ch = 0; ch < 3; ++ch) {
        const int low = (2 * c.at[ch] + (up >> ch & 1)) * 4;
        const int mean = int((2 * sum[ch] + pixels) / (2 * pixels));
        colour[size_t(ch)] = uint8_t(std::clamp(mean, low, std::min(low + 3, 255)));
      }
      offers.push_back(colour);
    }
  }
  std::sort(offers.begin(), offers.end());
  offers.erase(std::unique(offers.begin(), offers.end()), offers.end());
  return offers;
}

}  // namespace

void ChoosePictureColours(const std::vector<std::vector<uint8_t>>& pictures, int width, int first, int n,
                          std::vector<uint8_t>& pal) {
  const PictureStats s = Gather(pictures, width);
  const std::vector<CellUse>& cells = s.cells;
  const size_t used = cells.size();
  // A step between neighbours weighs this much against the error of one pixel.
  constexpr int64_t StepWeight = 2;
  // Only the most used cells make offers: more gave no better palette, only
  // a longer search.
  const std::vector<std::array<uint8_t, 3>> offers = Offers(s, 500);

  std::vector<int> entry(used), distance(used);
  std::vector<int64_t> spread(used);
  for (size_t i = 0; i < used; ++i) {
    distance[i] = INT32_MAX;
    for (int e = 10; e < first; ++e) {
      const int d = CubeDistance(cells[i], &pal[size_t(e) * 3]);
      if (d < distance[i]) distance[i] = d, entry[i] = e;
    }
    spread[i] = Spread(cells[i], &pal[size_t(entry[i]) * 3]);
  }
  std::vector<uint32_t> moved;
  std::vector<char> moves(used, 0);
  // What showing offer o in entry e would save: the error of the cells the
  // cube would give it, and of their steps to their neighbours.
  auto saving = [&](uint32_t o, int e) {
    uint8_t* pe = &pal[size_t(e) * 3];
    std::copy(offers[o].begin(), offers[o].end(), pe);
    moved.clear();
    for (size_t i = 0; i < used; ++i)
      if (CubeDistance(cells[i], pe) < distance[i]) moved.push_back(uint32_t(i));
    int64_t g = 0;
    for (uint32_t i : moved) moves[i] = 1, g += spread[i] - Spread(cells[i], pe);
    for (uint32_t i : moved)
      for (uint32_t pi : s.pairsOf[i]) {
        const Neighbours& p = s.pairs[pi];
        const uint32_t other = p.a == i ? p.b : p.a;
        if (moves[other] && other < i) continue;  // counted from the other side
        const uint8_t* na = moves[p.a] ? pe : &pal[size_t(entry[p.a]) * 3];
        const uint8_t* nb = moves[p.b] ? pe : &pal[size_t(entry[p.b]) * 3];
        g += StepWeight * (StepError(p, &pal[size_t(entry[p.a]) * 3], &pal[size_t(entry[p.b]) * 3]) - StepError(p, na, nb));
      }
    for (uint32_t i : moved) moves[i] = 0;
    return g;
  };
  // Each entry takes the offer that saves most. Entries added later only
  // shrink what an offer can save (nearly always), so an offer whose fresh
  // saving still tops every other's last known one is taken: most offers
  // are never looked at again.
  using Saving = std::pair<int64_t, uint32_t>;
  auto worse = [](const Saving& x, const Saving& y) { return x.first != y.first ? x.first < y.first : x.second > y.second; };
  std::priority_queue<Saving, std::vector<Saving>, decltype(worse)> queue(worse);
  for (uint32_t o = 0; o < offers.size(); ++o) queue.push({saving(o, first), o});
  for (int k = 0; k < n; ++k) {
    const int e = first + k;
    uint8_t* pe = &pal[size_t(e) * 3];
    uint32_t best = UINT32_MAX;
    while (!queue.empty()) {
      const uint32_t o = queue.top().second;
      queue.pop();
      const Saving fresh{saving(o, e), o};
      if (queue.empty() || !worse(fresh, queue.top())) {
        best = o;
        break;
      }
      queue.push(fresh);
    }
    if (best == UINT32_MAX) {  // no picture colour left to offer
      std::fill(pe, pe + 3, uint8_t(0));
      continue;
    }
    std::copy(offers[best].begin(), offers[best].end(), pe);
    for (size_t i = 0; i < used; ++i) {
      const int d = CubeDistance(cells[i], pe);
      if (d < distance[i]) distance[i] = d, entry[i] = e, spread[i] = Spread(cells[i], pe);
    }
  }
}

}  // namespace mkdata
