// Placeholder until audio lands.
#pragma once
#include <string>
namespace engine {
class Audio {
public:
    static Audio& Get();
    bool Init(bool headless, const std::string& soundsDir);
    void Update();
    void Shutdown();
};
}  // namespace engine
