// The six data tables and the display language.
//
// Tables are '|'-separated UTF-8 text in packed password zips. Lines end at LF only (a CR
// before it stays in the last field); there is no header; the first empty line ends the
// table; fields are taken by position, untrimmed; extra fields are ignored; an integer field
// allows surrounding white space and a sign and nothing else.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/Singleton.h"

struct LocalizingT {
    int index = 0;
    std::string ko, en, ja, zh_tw, zh_cn, hi, ar, ru, de, pl, fr, it, es, pt, tr, th, vi, id, ms, uk, ro, nl;
};

struct ShopList {
    int index = 0;
    int saletype = 0;
    std::string price;
    int gold = 0;
    int salegold = 0;
    int item1 = 0, item2 = 0, item3 = 0;
    int saleitem1 = 0, saleitem2 = 0, saleitem3 = 0;
    int display = 0;
    int productkind = 0;
};

struct GPGSAchivement {
    int type = 0;
    int value = 0;
};

struct DailyReward {
    int index = 0;
    int type = 0;
    int reward = 0;
};

struct BuyPrice {
    int index = 0;
    std::string type;
    int typeindex = 0;
    int buyprice = 0;
};

struct FreeBox {
    int index = 0;
    int type = 0;
    std::string kind;
    int reward = 0;
    int rate1 = 0;
    int accumulateRate1 = 0;
    int rate2 = 0;
    int accumulateRate2 = 0;
};

class TableDataManager : public Singleton<TableDataManager> {
public:
    static constexpr const char* kSingletonName = "TableDataManager";

    enum class Language : int {
        KO = 0, EN, JA, ZH_TW, ZH_CN, HI, AR, RU, DE, PL, FR, IT, ES, PT, TR, TH, VI, ID, MS, UK, RO, NL
    };
    static constexpr int kLanguageCount = 22;
    static const char* LanguageCodeOf(Language l);  // "ko", "en", … ; "" outside 0..21

    Language m_currentLanguage = Language::EN;
    std::vector<LocalizingT> m_LocalizingData;
    std::vector<ShopList> m_ShopList;
    std::map<int, std::vector<GPGSAchivement>> m_achivement;
    std::vector<DailyReward> m_DailyReward;
    std::vector<BuyPrice> m_buyprice;
    std::vector<FreeBox> m_FreeBoxlist;

    Language CurrentLanguage() const { return m_currentLanguage; }
    // Stores the value and sets the UI kit's Arabic flag; nothing is refreshed.
    void SetCurrentLanguage(Language l);
    void LocalTextSetting(const std::string& getlanguagetype);
    // The coin price at a position of the price table (counted from 0); -1, logged, when the
    // table has no such row, so a window shows no price rather than reading past the end.
    int GetBuyPrice(int position) const;
    std::string GetLocalizeText(int nIndex) const;
    // The rows of one achievement series, or nullptr when the table has none.
    const std::vector<GPGSAchivement>* GetAchivements(int type) const;

    // The table text of a packed resource; nullopt when there is none. Throws on a damaged archive.
    std::optional<std::string> LoadFromResourceZip(const std::string& path) const;

    void Load_LocalizingTable();
    void Load_Shop();
    void Load_DailyReward();
    void Load_BuyGold();
    void Load_Achivement();
    void Load_FreeBoxReward();

    // Loaders over a table text instead of a resource (tests and tools).
    void LoadLocalizingText(std::string_view text);
    void LoadShopText(std::string_view text);
    void LoadDailyRewardText(std::string_view text);
    void LoadBuyPriceText(std::string_view text);
    void LoadAchivementText(std::string_view text);
    void LoadFreeBoxText(std::string_view text);

    // Receives the Arabic flag; by default it sets the UI kit's flag (engine::TextSettings::arabic),
    // which makes every label shape its text right to left.
    static void SetKitArabicFlag(bool on);
    static inline void (*s_arabicFlagSink)(bool) = &SetKitArabicFlag;
};
