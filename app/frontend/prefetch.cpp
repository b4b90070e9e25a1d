// The pictures the game's scenes draw, made on a worker thread while the window and the GL
// driver start, so no scene's first frame waits for them.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "app/frontend/frontend_internal.h"

namespace velto::fe {

namespace {

// In the order they are first needed: the interface's icons (splash, menu, both games), the
// hexa game's textures, then the patterns scenes describe (large floors).
constexpr const char* kIcons[] = {"check", "sound_on", "sound_off", "coin",  "play",  "home", "store", "shop", "wifi",
                                  "close", "hammer",   "tiles",     "retry", "star",  "lock", "wheel", "arrow", "hand"};
constexpr const char* kTextures[] = {"tile/plain",     "tile/gloss",     "tile/stripes",   "tile/symbols/0",
                                     "tile/symbols/1", "tile/symbols/2", "tile/symbols/3", "tile/symbols/4",
                                     "tile/symbols/5", "ground/hex"};

}  // namespace

void PictureWorker::make(Item& it) {
  it.ok = it.icon ? makeIcon(it.name, it.pixels, it.tinted) : makeTexture(it.name, it.pixels);
}

void PictureWorker::start() {
  for (const char* k : kIcons) items_.push_back({k, true});
  for (const char* t : kTextures) items_.push_back({t, false});
  for (std::string& t : TextureRegistry::names()) items_.push_back({std::move(t), false});
  worker_ = std::thread([this] {
    // Behind the main thread: on two busy cores the first frame must not wait for pictures
    // it does not show.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    for (Item& it : items_) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (it.state != State::Waiting) continue;  // the main thread took it
        it.state = State::Making;
      }
      make(it);
      std::lock_guard<std::mutex> lock(mutex_);
      it.state = State::Made;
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
  std::unique_lock<std::mutex> lock(mutex_);
  if (it->state == State::Waiting) {
    // Not begun: made here rather than waiting behind the worker's queue.
    it->state = State::Making;
    lock.unlock();
    make(*it);
    lock.lock();
    it->state = State::Made;
  }
  ready_.wait(lock, [&] { return it->state == State::Made; });
  tinted = it->tinted;
  return it->ok ? &it->pixels : nullptr;
}

bool PictureWorker::made(size_t i) {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_[i].state == State::Made;
}

void PictureWorker::release(const std::string& name, bool icon) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Item& it : items_)
    if (it.icon == icon && it.name == name && it.state == State::Made) {
      it.ok = false;
      it.pixels = {};
    }
}

}  // namespace velto::fe
