// Carries out scene switches (SceneSwitch): destroys every root object but the host and the
// objects it was told to keep, and builds the requested scene one frame later.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"

class SceneHost : public engine::Component {
public:
    std::map<std::string, std::function<void()>> builders;  // by scene name
    std::vector<engine::ObjectHandle> keep;                 // survive every switch
    std::string current;                                    // the scene built last

    void Update() override;

private:
    std::string m_build;  // built at the next frame
};
