// Reads and removes the IAB TCF (v2) consent values that the consent platform keeps in the
// app's default shared preferences (engine/platform/SharedPreferences.h stands for them here).
#pragma once

#include <string>
#include <string_view>

class CMPDataAccess {
public:
    // Vendor 755 (counted from 1) has consent and so has purpose 1. Only the character '1'
    // counts as consent; a string too short to hold the position counts as none.
    static bool CheckConsents();
    // A choice was stored by the consent form (given or refused).
    static bool HasDecision();
    // Removes the six TCF keys the game clears after a form error.
    static void RemoveAll();
    static void RemoverKey(std::string_view key);

    static int GetInt(std::string_view key, int defaultValue);
    static std::string GetString(std::string_view key, const std::string& defaultValue);
    static int GetGDPRApplicability() { return GetInt("IABTCF_gdprApplies", -1); }
    static std::string GetVendorConsents() { return GetString("IABTCF_VendorConsents", ""); }
    static std::string GetPurposeConsents() { return GetString("IABTCF_PurposeConsents", ""); }

    static constexpr int kVendor = 755;
};
