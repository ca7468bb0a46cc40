// The games service. This stand-in is never signed in, so sign-in requests and cloud reads
// end without effect.
#pragma once

#include "engine/object/GameObject.h"

class GPGS_Manager : public engine::Component {
public:
    static inline GPGS_Manager* Instance = nullptr;
    GPGS_Manager() { Instance = this; }
    ~GPGS_Manager() override {
        if (Instance == this) Instance = nullptr;
    }
    bool IsAuthenticated() const { return false; }
    void LoginGPGS() {}
    void OpenLoadSetting() {}
};
