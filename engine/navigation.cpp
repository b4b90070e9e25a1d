#include "engine/navigation.h"

namespace velto {

struct Navigation::Impl {};

Navigation::Navigation(Engine& e) : engine_(e), impl_(std::make_unique<Impl>()) {}
Navigation::~Navigation() = default;
void Navigation::sceneStarted() {}
void Navigation::update(float) {}
void Navigation::reset() {}

}  // namespace velto
