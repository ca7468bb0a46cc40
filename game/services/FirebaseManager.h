// Analytics and attribution. This stand-in counts the events it is given and sends nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/object/GameObject.h"

class FirebaseManager : public engine::Component {
public:
    static inline FirebaseManager* Instance = nullptr;
    std::vector<std::string> m_logged;  // event names, in order

    FirebaseManager() { Instance = this; }
    ~FirebaseManager() override {
        if (Instance == this) Instance = nullptr;
    }
    void SetConsent() { m_logged.push_back("consent"); }
    void Log_Retention() { m_logged.push_back("retention"); }
    void Log_Daily_First_Open() { m_logged.push_back("daily_first_open"); }
    void Log_Retention_Play() {}
    void LogScreen(const char* screen, int stage) { (void)stage, m_logged.push_back(screen); }
    void LogEvent_Enter(int, int) {}
    void LogEvent_Play(int, int) {}
    void LogEvent_Clear(int, int, int) {}
    void LogEvent_Fail(int, int, int) {}
    void LogEvent_Continue(int, int) {}
    void LogEvent_Score(int, int) {}
    void LogEvent_Star(int, int) {}
    void LogEvent_CashItem_H(int, int) {}
    void LogEvent_CashItem_B(int, int) {}
    void LogEvent_CashItem_L(int, int) {}
    void LogEvent_PlayTime(int, int) {}
    void LogDayCounter(int, int) {}
};
