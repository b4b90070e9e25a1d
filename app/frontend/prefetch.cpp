// The pictures the game's scenes draw, made on a worker thread while the window and the GL
// driver start, so no scene's first frame waits for them.
#include <algorithm>

#include "app/frontend/frontend_internal.h"

namespace velto::fe {

namespace {

// In the order they are first needed: the interface's icons (splash, menu, both games), the
// hexa game's textures, then the store's large floors.
constexpr const char* kIcons[] = {"check", "sound_on", "sound_off", "coin",  "play",  "home", "store", "shop", "wifi",
                                  "close", "hammer",   "tiles",     "retry", "star",  "lock", "wheel", "arrow", "hand"};
constexpr const char* kTextures[] = {"tile/plain",     "tile/gloss",     "tile/stripes",   "tile/symbols/0",
                                     "tile/symbols/1", "tile/symbols/2", "tile/symbols/3", "tile/symbols/4",
                                     "tile/symbols/5", "ground/hex",     "store/floor",    "store/storage",
                                     "store/sidewalk"};

}  // namespace

void PictureWorker::start() {
  for (const char* k : kIcons) items_.push_back({k, true});
  for (const char* t : kTextures) items_.push_back({t, false});
  worker_ = std::thread([this] {
    for (Item& it : items_) {
      it.ok = it.icon ? makeIcon(it.name, it.pixels, it.tinted) : makeTexture(it.name, it.pixels);
      std::lock_guard<std::mutex> lock(mutex_);
      ++made_;
      ready_.notify_all();
    }
  });
}

PictureWorker::~PictureWorker() {
  if (worker_.joinable()) worker_.join();
}

const Pixmap* PictureWorker::get(const std::string& name, bool icon, bool& tinted) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.icon == icon && i.name == name; });
  if (it == items_.end()) return nullptr;
  const size_t index = static_cast<size_t>(it - items_.begin());
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [&] { return made_ > index; });
  tinted = it->tinted;
  return it->ok ? &it->pixels : nullptr;
}

}  // namespace velto::fe
