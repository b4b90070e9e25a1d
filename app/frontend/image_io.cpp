// Screenshot files: PNG through libpng, and binary PPM, which tests read back trivially.
#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/frontend/frontend_internal.h"

namespace velto::fe {

namespace {

bool endsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

}  // namespace

bool imagePathOk(const std::string& path) { return endsWith(path, ".ppm") || endsWith(path, ".png"); }

// `rgb` holds rows top first, 3 bytes a pixel.
std::string writeImage(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
  // Only image files: an automation script must not be able to write anything else.
  if (!imagePathOk(path)) return "screenshot paths must end in .png or .ppm: " + path;
  if (w <= 0 || h <= 0 || rgb.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 3)
    return "no image to write";
  if (endsWith(path, ".ppm")) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "cannot write " + path;
    bool ok = std::fprintf(f, "P6\n%d %d\n255\n", w, h) > 0;
    ok = ok && std::fwrite(rgb.data(), 1, static_cast<size_t>(w) * h * 3, f) == static_cast<size_t>(w) * h * 3;
    ok = std::fclose(f) == 0 && ok;
    return ok ? "" : "cannot write " + path;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), w * 3, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    return "cannot write " + path + ": " + why;
  }
  return "";
}

}  // namespace velto::fe
