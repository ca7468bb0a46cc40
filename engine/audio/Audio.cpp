#include "engine/audio/Audio.h"
namespace engine {
Audio& Audio::Get() { static Audio a; return a; }
bool Audio::Init(bool, const std::string&) { return true; }
void Audio::Update() {}
void Audio::Shutdown() {}
}  // namespace engine
