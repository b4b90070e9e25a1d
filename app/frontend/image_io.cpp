// Screenshot files: PNG (a small built-in deflate with fixed Huffman codes, so no image
// library is needed) and binary PPM, which tests read back trivially.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>

#include "app/frontend/frontend_internal.h"

namespace velto::fe {

namespace {

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void bits(uint32_t v, int n) {  // LSB first
    acc_ |= static_cast<uint64_t>(v) << count_;
    count_ += n;
    while (count_ >= 8) { out_.push_back(static_cast<uint8_t>(acc_)); acc_ >>= 8; count_ -= 8; }
  }
  void huff(uint32_t code, int n) {  // Huffman codes go most significant bit first
    uint32_t r = 0;
    for (int i = 0; i < n; ++i) r |= ((code >> i) & 1u) << (n - 1 - i);
    bits(r, n);
  }
  void flush() { if (count_ > 0) { out_.push_back(static_cast<uint8_t>(acc_)); acc_ = 0; count_ = 0; } }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

void literal(BitWriter& w, int v) {
  if (v < 144) w.huff(0x30 + v, 8);
  else if (v < 256) w.huff(0x190 + (v - 144), 9);
  else if (v < 280) w.huff(v - 256, 7);
  else w.huff(0xC0 + (v - 280), 8);
}

constexpr std::array<int, 29> kLenBase{3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLenExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistBase{1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistExtra{0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void match(BitWriter& w, int len, int dist) {
  int li = 28;
  while (kLenBase[li] > len) --li;
  literal(w, 257 + li);
  if (kLenExtra[li]) w.bits(len - kLenBase[li], kLenExtra[li]);
  int di = 29;
  while (kDistBase[di] > dist) --di;
  w.huff(di, 5);
  if (kDistExtra[di]) w.bits(dist - kDistBase[di], kDistExtra[di]);
}

/// zlib stream of `in`: one fixed-Huffman block, LZ77 over a 32 KiB window with hash chains.
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out{0x78, 0x01};
  BitWriter w(out);
  w.bits(1, 1);  // final block
  w.bits(1, 2);  // fixed Huffman
  const size_t n = in.size();
  constexpr int kHashBits = 15, kWindow = 32768, kMaxChain = 24;
  std::vector<int32_t> head(1 << kHashBits, -1), prev(kWindow, -1);
  auto hashAt = [&](size_t i) {
    return ((in[i] << 10) ^ (in[i + 1] << 5) ^ in[i + 2]) & ((1 << kHashBits) - 1);
  };
  auto insert = [&](size_t i) {
    if (i + 2 >= n) return;
    int h = hashAt(i);
    prev[i % kWindow] = head[h];
    head[h] = static_cast<int32_t>(i);
  };
  size_t i = 0;
  while (i < n) {
    int bestLen = 0, bestDist = 0;
    if (i + 2 < n) {
      int32_t cand = head[hashAt(i)];
      for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain) {
        size_t dist = i - static_cast<size_t>(cand);
        if (dist > kWindow - 1 || dist == 0) break;
        int len = 0;
        size_t maxLen = std::min<size_t>(258, n - i);
        while (static_cast<size_t>(len) < maxLen && in[cand + len] == in[i + len]) ++len;
        if (len > bestLen) { bestLen = len; bestDist = static_cast<int>(dist); if (len == 258) break; }
        int32_t next = prev[cand % kWindow];
        if (next >= cand) break;
        cand = next;
      }
    }
    if (bestLen >= 3) {
      match(w, bestLen, bestDist);
      for (int k = 0; k < bestLen; ++k) insert(i + k);
      i += bestLen;
    } else {
      literal(w, in[i]);
      insert(i);
      ++i;
    }
  }
  literal(w, 256);
  w.flush();
  uint32_t a = 1, b = 0;
  for (uint8_t c : in) { a = (a + c) % 65521; b = (b + a) % 65521; }
  uint32_t adler = (b << 16) | a;
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(adler >> s));
  return out;
}

uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  auto be32 = [&](uint32_t v) { for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<uint8_t>(v >> s)); };
  be32(static_cast<uint32_t>(data.size()));
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  be32(crc32(&png[start], png.size() - start));
}

int paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgb, int w, int h) {
  const size_t row = static_cast<size_t>(w) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * h);
  std::vector<uint8_t> cand[4];
  for (auto& c : cand) c.resize(row);
  for (int y = 0; y < h; ++y) {
    const uint8_t* cur = &rgb[y * row];
    const uint8_t* up = y > 0 ? &rgb[(y - 1) * row] : nullptr;
    // Filters None, Sub, Up, Paeth; keep the one with the smallest sum of magnitudes.
    long best = -1;
    int bestF = 0;
    for (int f = 0; f < 4; ++f) {
      long sum = 0;
      for (size_t x = 0; x < row; ++x) {
        int a = x >= 3 ? cur[x - 3] : 0, b = up ? up[x] : 0, c = (x >= 3 && up) ? up[x - 3] : 0;
        int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : paeth(a, b, c);
        auto v = static_cast<uint8_t>(cur[x] - pred);
        cand[f][x] = v;
        sum += v < 128 ? v : 256 - v;
      }
      if (best < 0 || sum < best) { best = sum; bestF = f; }
    }
    raw.push_back(static_cast<uint8_t>(bestF == 3 ? 4 : bestF));
    raw.insert(raw.end(), cand[bestF].begin(), cand[bestF].end());
  }
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", zlibCompress(raw));
  chunk(png, "IEND", {});
  return png;
}

bool endsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

}  // namespace

bool imagePathOk(const std::string& path) { return endsWith(path, ".ppm") || endsWith(path, ".png"); }

std::string writeImage(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
  bool ppm = endsWith(path, ".ppm");
  // Only image files: an automation script must not be able to write anything else.
  if (!imagePathOk(path)) return "screenshot paths must end in .png or .ppm: " + path;
  std::vector<uint8_t> bytes;
  if (ppm) {
    char head[64];
    int n = std::snprintf(head, sizeof head, "P6\n%d %d\n255\n", w, h);
    bytes.assign(head, head + n);
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
  } else {
    bytes = encodePng(rgb, w, h);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "cannot write " + path;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? "" : "cannot write " + path;
}

}  // namespace velto::fe
