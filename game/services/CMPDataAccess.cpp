/*
 * Answers the consent questions from the values in the shared preferences. Every read passes
 * through one helper that turns an exception into the caller's default, so the checks further down
 * work on plain values and need no error handling of their own. Nothing is cached: each call reads
 * the preferences again, so a choice that has just been stored counts from the next call on.
 */
#include "game/services/CMPDataAccess.h"

#include "engine/core/Log.h"
#include "engine/platform/SharedPreferences.h"

namespace {

// A typed read; a getter that fails (the key holds another type, the store cannot be read) is
// logged and read as absent, so the consent gate never stops on it.
template <class T, class Get>
T GetValue(std::string_view key, T defaultValue, const char* methodName, Get get) {
    // Only what derives from std::exception is caught here; the key and the reason go to the log
    // because the caller cannot tell a failed read from an absent key.
    try {
        return get();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("consent: ") + methodName + "(" + std::string(key) + ") failed (" + e.what() +
                             "); read as absent");
        return defaultValue;
    }
}

}  // namespace

int CMPDataAccess::GetInt(std::string_view key, int defaultValue) {
    return GetValue<int>(key, defaultValue, "getInt",
                         [&] { return engine::SharedPreferences::GetInt(key, defaultValue); });
}

std::string CMPDataAccess::GetString(std::string_view key, const std::string& defaultValue) {
    return GetValue<std::string>(key, defaultValue, "getString",
                                 [&] { return engine::SharedPreferences::GetString(key, defaultValue); });
}

bool CMPDataAccess::CheckConsents() {
    const int applies = GetGDPRApplicability();
    engine::Log::Info("consent: IABTCF_gdprApplies " + std::to_string(applies));
    if (applies < 1) return false;
    const std::string vendors = GetVendorConsents();
    engine::Log::Info("consent: IABTCF_VendorConsents length " + std::to_string(vendors.size()));
    // The string holds one character for each vendor, so vendor 755 sits at index 754 and needs a
    // length of at least 755. A string of 754 characters ends here, before the index below could
    // run past its end.
    if (vendors.size() < size_t(kVendor)) return false;
    engine::Log::Info(std::string("consent: vendor 755 ") + vendors[kVendor - 1]);
    if (vendors[kVendor - 1] != '1') return false;
    const std::string purposes = GetPurposeConsents();
    engine::Log::Info("consent: IABTCF_PurposeConsents " + purposes);
    // Purposes count from 1 as well, so purpose 1 is index 0: "1000" passes and "0111" does not.
    return !purposes.empty() && purposes[0] == '1';
}

// True says only that a choice exists, not which one: applicability 1 with purposes "0000" is a
// stored refusal and gives true. CheckConsents then tells the answer itself.
bool CMPDataAccess::HasDecision() { return GetGDPRApplicability() >= 0 && !GetPurposeConsents().empty(); }

// Once the keys are gone the applicability reads as -1, so HasDecision gives false until new
// values are stored.
void CMPDataAccess::RemoveAll() {
    engine::Log::Info("consent: removing the stored TCF values");
    for (const char* key : {"IABTCF_gdprApplies", "IABTCF_VendorConsents", "IABTCF_VendorLegitimateInterests",
                            "IABTCF_PurposeConsents", "IABTCF_PurposeLegitimateInterests", "IABTCF_AddtlConsent"})
        RemoverKey(key);
}

void CMPDataAccess::RemoverKey(std::string_view key) { engine::SharedPreferences::Remove(key); }
