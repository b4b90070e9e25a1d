// Sound managers: one per class, the saved mute state carried from manager to manager,
// only the music muted, and the one difference between the classes (missing clips).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/sounds.h"
#include "engine/widgets.h"
#include "game/shell/AudioManager.h"
#include "game/shell/HexaAudioManager.h"
#include "scenes/build_indices.h"

using namespace velto;
using game::AudioManager;
using game::HexaAudioManager;

namespace {

constexpr double kDt = 1.0 / 60.0;

struct SoundManagers : ::testing::Test {
  Engine e;
  std::vector<Json> sounds;
  SoundManagers() {
    e.log.keep = true;
    e.log.toStderr = false;
    e.addEventListener([this](const Json& j) {
      if (j["event"] == "sound") sounds.push_back(j);
    });
  }

  /// A manager as a scene holds it: effects on its object, music on a child, a mute button.
  template <class T>
  T* make(const std::string& name, std::vector<std::string> clips) {
    GameObject* o = e.create(name);
    auto* fx = o->add<AudioSource>();
    auto* music = e.create("Music", o)->add<AudioSource>();
    music->clip = {"Theme"};
    music->loop = true;
    auto* img = e.create("MuteButton", o)->add<Image>();
    img->sprite = "on";
    // Scene values are in place before the manager's creation moment.
    o->setActive(false);
    auto* m = o->add<T>();
    for (auto& c : clips) m->audioClips.push_back({c});
    m->audioSource = fx;
    m->bgAudioSource = music;
    m->audioOn = "on";
    m->audioOff = "off";
    m->audioBtnImage = img;
    o->setActive(true);
    return m;
  }
  template <class T>
  static bool muted(T* m) {
    return !m->soundToggle && m->bgAudioSource.get()->mute && m->audioBtnImage.get()->sprite == "off";
  }
};

}  // namespace

TEST_F(SoundManagers, MuteCarriesThroughTheSavedKeyAndOnlyMutesMusic) {
  auto* hexa = make<HexaAudioManager>("Hexa_AudioManager", {"Click"});
  EXPECT_TRUE(hexa->soundToggle);
  EXPECT_EQ(hexa->audioBtnImage.get()->sprite, "on");  // first launch: the scene's picture

  hexa->SoundToggle();
  EXPECT_TRUE(muted(hexa));
  ASSERT_TRUE(e.prefs().hasKey("Sound"));
  EXPECT_EQ(e.prefs().getString("Sound", "x"), "");
  hexa->Play("Click");  // effects still play while the button shows sound off
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["manager"], "Hexa_AudioManager");
  EXPECT_FALSE(hexa->audioSource.get()->mute);

  // The next scene's manager, of either class, comes up muted.
  e.destroy(hexa->owner());
  e.frame(kDt);
  auto* menu = make<AudioManager>("AudioManager", {"Button_click"});
  EXPECT_EQ(AudioManager::current(), menu);
  EXPECT_TRUE(muted(menu));

  menu->SoundToggle();
  EXPECT_FALSE(e.prefs().hasKey("Sound"));
  EXPECT_TRUE(menu->soundToggle);
  EXPECT_FALSE(menu->bgAudioSource.get()->mute);
  EXPECT_EQ(menu->audioBtnImage.get()->sprite, "on");
  auto* next = make<HexaAudioManager>("Hexa_AudioManager", {"Click"});
  EXPECT_TRUE(next->soundToggle);
}

TEST_F(SoundManagers, ASecondManagerStepsAsideAfterApplyingTheSavedState) {
  e.prefs().setString("Sound", "");
  auto* first = make<HexaAudioManager>("Hexa_AudioManager", {"Click"});
  Ref<GameObject> second(make<HexaAudioManager>("Hexa_AudioManager 2", {"Click"})->owner());
  EXPECT_EQ(HexaAudioManager::current(), first);
  EXPECT_TRUE(muted(second.get()->get<HexaAudioManager>()));
  e.frame(kDt);
  EXPECT_FALSE(second);  // removed at the end of the frame
  EXPECT_EQ(HexaAudioManager::current(), first);

  // The registry is per class: an AudioManager beside it registers itself.
  auto* menu = make<AudioManager>("AudioManager", {});
  EXPECT_EQ(AudioManager::current(), menu);
  // A destroyed manager counts as absent; the next one takes over.
  e.destroy(first->owner());
  e.frame(kDt);
  auto* replacement = make<HexaAudioManager>("Hexa_AudioManager", {"Click"});
  EXPECT_EQ(HexaAudioManager::current(), replacement);
}

TEST_F(SoundManagers, PlayByNameAndMissingClips) {
  auto* hexa = make<HexaAudioManager>("Hexa_AudioManager", {"Click", "Retry"});
  auto* menu = make<AudioManager>("AudioManager", {"Click", "Retry"});

  // Two effects in one frame: the second replaces the first on the one source.
  hexa->Play("Click");
  hexa->Play("Retry");
  EXPECT_EQ(hexa->audioSource.get()->clip.name, "Retry");
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[1]["name"], "Retry");

  struct Case {
    const char* name;
    bool logs;
    std::function<void(const std::string&)> play;
    AudioSource* fx;
  };
  const Case cases[] = {
      {"hexa manager", false, [hexa](const std::string& n) { hexa->Play(n); }, hexa->audioSource.get()},
      {"menu manager", true, [menu](const std::string& n) { menu->Play(n); }, menu->audioSource.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* missing : {"Win", "click"}) {  // absent, and a case mismatch
      sounds.clear();
      e.log.entries.clear();
      c.play(missing);
      EXPECT_TRUE(sounds.empty());
      EXPECT_TRUE(c.fx->clip.name.empty());  // no clip left on the effect source
      EXPECT_FALSE(c.fx->isPlaying);
      const std::string line = std::string(missing) + "  AudioClip Not Found";
      EXPECT_EQ(e.log.count(line), c.logs ? 1 : 0);
      EXPECT_EQ(e.log.entries.size(), c.logs ? 1u : 0u);
      if (c.logs) {
        EXPECT_EQ(e.log.entries[0].level, LogLevel::Error);
      }
    }
  }
}

// A clip nobody described plays as a stand-in blip: every clip a scene of the app holds, on a
// source or in a manager's list, has its notes; the names of one piece share one description.
TEST(Sounds, EveryClipTheScenesHoldIsDescribed) {
  size_t checked = 0;
  for (const char* const* name = scenes::sceneNames(); *name; ++name) {
    SCOPED_TRACE(*name);
    Engine e;
    e.log.toStderr = false;
    ASSERT_TRUE(e.loadSceneNow(*name));
    std::vector<std::string> clips;
    for (AudioSource* s : e.findAll<AudioSource>())
      if (!s->clip.name.empty()) clips.push_back(s->clip.name);
    for (AudioManager* m : e.findAll<AudioManager>())
      for (const AudioClip& c : m->audioClips) clips.push_back(c.name);
    for (HexaAudioManager* m : e.findAll<HexaAudioManager>())
      for (const AudioClip& c : m->audioClips) clips.push_back(c.name);
    checked += clips.size();
    for (const std::string& c : clips) {
      auto score = SoundRegistry::find(c);
      EXPECT_TRUE(score && !score->events.empty()) << c;
    }
  }
  EXPECT_GE(checked, 20u);
  EXPECT_EQ(SoundRegistry::find("Music"), SoundRegistry::find("Hexa_Music"));
  EXPECT_TRUE(SoundRegistry::find("Store_Music")->music);
  EXPECT_EQ(SoundRegistry::find("NoSuchClip"), nullptr);
}
