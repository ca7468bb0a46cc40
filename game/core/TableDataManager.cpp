/*
 * Loads the game's tables from packed archives and answers look-ups from them. Each Load_ method
 * names a resource to LoadResource, which unpacks it and passes the text to the matching
 * Load...Text method; there WalkTable splits lines into fields at '|' and appends one row per
 * line. A bad field ends that table with a logged error and keeps the rows before it. Look-ups
 * made before loading get fallback values, and localized text also depends on the current
 * language.
 */
#include "game/core/TableDataManager.h"

#include "engine/core/Log.h"

#include <charconv>
#include <stdexcept>

#include "engine/res/Resources.h"
#include "engine/res/Zip.h"
#include "engine/text/Font.h"
#include "game/core/DataManager.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/core/Util.h"
#include "game/core/ZipManager.h"

namespace {

// Order must follow the Language values, because LocalTextSetting turns an index into a Language
// and LanguageCodeOf goes the other way.
constexpr const char* kCodes[TableDataManager::kLanguageCount] = {
    "ko", "en", "ja", "zh_tw", "zh_cn", "hi", "ar", "ru", "de", "pl", "fr",
    "it", "es", "pt", "tr",    "th",    "vi", "id", "ms", "uk", "ro", "nl"};

// Thrown for a refused field or archive; WalkTable and LoadResource catch it through
// std::exception and log its text.
struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// White space as the integer reader allows it around a number.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Takes the whole field or throws: " +12\r" gives 12, while an empty field, "12a" or a number too
// large for int is refused. Trimming '\r' lets the last field of a CRLF line be read.
int ParseInt(std::string_view field) {
    size_t b = 0, e = field.size();
    while (b < e && IsSpace(field[b])) ++b;
    while (e > b && IsSpace(field[e - 1])) --e;
    std::string_view s = field.substr(b, e - b);
    // std::from_chars accepts a minus but no plus, so the plus is removed by hand.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw TableError("Input string was not in a correct format.");
    return v;
}

// Keeps empty fields, since columns are found by position: "a||b" gives three fields and a closing
// bar adds an empty one. The results are views, so the table text must outlive them.
std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t bar = line.find('|', start);
        out.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return out;
}

// Walks the lines of a table up to the first empty one. `read` fills a row from the fields and
// reports the column it is reading through `column`; a failure stops the walk with one error.
template <class Row, class Read, class Append>
void WalkTable(std::string_view text, const char* loaderName, bool withLineText, Read read, Append append) {
    // Declared outside the try block so that the handler can still name the line and column
    // reached.
    int lineNo = 0;
    int column = 0;
    std::string_view line;
    try {
        size_t pos = 0;
        // After a final newline pos equals the text size; that still enters the loop, yields an
        // empty line and ends the walk.
        while (pos <= text.size()) {
            size_t lf = text.find('\n', pos);
            line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
            if (line.empty()) break;
            auto fields = Split(line);
            Row row;
            column = 0;
            read(row, fields, column);
            // Reached only when read did not throw, so a refused row is not stored in part.
            append(std::move(row));
            if (lf == std::string_view::npos) break;
            pos = lf + 1;
            ++lineNo;
        }
    } catch (const std::exception& e) {
        // The long form with position and line content is chosen by the caller; the other form
        // logs just the loader's name and the reason.
        if (withLineText) {
            Util::Debug::LogError("Error : " + std::to_string(lineNo) + "Cnt : " + std::to_string(column) + "  " +
                                  loaderName + ": " + e.what());
            Util::Debug::LogError(std::string(line));
        } else {
            Util::Debug::LogError(std::string(loaderName) + " " + e.what());
        }
    }
}

// Field access that reports the column and refuses a line that is too short.
struct Fields {
    // Both members refer to the caller's objects, so a Fields is meant to live no longer than the
    // read call that made it.
    const std::vector<std::string_view>& f;
    int& column;
    std::string_view At(int i) {
        // Set before the length test, so the log names the column that was missing.
        column = i;
        if (size_t(i) >= f.size()) throw TableError("Index was outside the bounds of the array.");
        return f[size_t(i)];
    }
    int Int(int i) { return ParseInt(At(i)); }
    std::string Text(int i) { return std::string(At(i)); }
};

// Amounts and booster numbers that no sane table holds: refused at load like a bad field.
void RequireNonNegative(int v, const char* what) {
    // Zero passes. The throw stops the table at this row, as an unreadable number would.
    if (v < 0) throw TableError(std::string("negative ") + what);
}

}  // namespace

// A value outside the table gives an empty string, not a null pointer.
const char* TableDataManager::LanguageCodeOf(Language l) {
    int i = int(l);
    return (i >= 0 && i < kLanguageCount) ? kCodes[i] : "";
}

void TableDataManager::SetKitArabicFlag(bool on) { engine::TextSettings::arabic = on; }

void TableDataManager::SetCurrentLanguage(Language l) {
    m_currentLanguage = l;
    // Called on every change, with false for other languages, so that leaving Arabic switches the
    // flag off again. The sink may be unset.
    if (s_arabicFlagSink) s_arabicFlagSink(l == Language::AR);
}

// The code must match exactly, case included. An unknown one leaves the language as it is, and
// that current value is then stored.
void TableDataManager::LocalTextSetting(const std::string& getlanguagetype) {
    for (int i = 0; i < kLanguageCount; ++i) {
        if (getlanguagetype == kCodes[i]) {
            SetCurrentLanguage(Language(i));
            break;
        }
    }
    // Saved as a number, so reordering Language would change the meaning of choices already
    // stored.
    SecurityPlayerPrefs::SetInt("CurrenLanguage", int(m_currentLanguage));
}

std::string TableDataManager::GetLocalizeText(int nIndex) const {
    if (m_LocalizingData.empty()) return "NULL Not Load";
    const LocalizingT* row = nullptr;
    // Searches in load order, so with duplicate indexes the first row wins.
    for (const auto& r : m_LocalizingData)
        if (r.index == nIndex) {
            row = &r;
            break;
        }
    if (!row) {
        Util::Debug::LogError(std::to_string(nIndex) + " : Localizing Data NULL");
        return "NULL Data";
    }
    switch (m_currentLanguage) {
        case Language::KO: return row->ko;
        case Language::JA: return row->ja;
        case Language::ZH_TW: return row->zh_tw;
        case Language::ZH_CN: return row->zh_cn;
        case Language::AR: return row->ar;
        case Language::RU: return row->ru;
        case Language::DE: return row->de;
        case Language::PL: return row->pl;
        case Language::FR: return row->fr;
        case Language::IT: return row->it;
        case Language::ES: return row->es;
        case Language::PT: return row->pt;
        case Language::VI: return row->vi;
        case Language::MS: return row->ms;
        case Language::NL: return row->nl;
        default: return row->en;  // EN, and HI, TR, TH, ID, UK, RO and any stray value
    }
}

// Position counts rows in load order and is not compared with the row's index field. The result -1
// cannot be mistaken for a price, since LoadBuyPriceText refuses negative ones.
int TableDataManager::GetBuyPrice(int position) const {
    if (position < 0 || size_t(position) >= m_buyprice.size()) {
        engine::Log::Warning("price table: no row " + std::to_string(position));
        return -1;
    }
    return m_buyprice[size_t(position)].buyprice;
}

// Returns a pointer to the stored list, not a copy, or null when no row of that type was loaded.
const std::vector<GPGSAchivement>* TableDataManager::GetAchivements(int type) const {
    auto it = m_achivement.find(type);
    return it == m_achivement.end() ? nullptr : &it->second;
}

// Has three outcomes: the text, nullopt when the resource cannot be loaded, and an exception when
// its archive cannot be unpacked. LoadResource logs the last two differently.
std::optional<std::string> TableDataManager::LoadFromResourceZip(const std::string& path) const {
    auto bytes = engine::Resources::LoadPackedBytes(path);
    if (!bytes) return std::nullopt;
    std::string reason;
    auto text = ZipManager::UnZipText(*bytes, engine::PasswordFromHex(DataManager::ZipCode()), &reason);
    if (!text) throw TableError(reason.empty() ? "damaged archive" : reason);
    return text;
}

// ---------------------------------------------------------------------------------------
// Loaders

void TableDataManager::LoadLocalizingText(std::string_view text) {
    WalkTable<LocalizingT>(
        text, "Load_LocalizingTable", true,
        [](LocalizingT& r, const std::vector<std::string_view>& f, int& col) {
            Fields x{f, col};
            r.index = x.Int(0);
            // Pointers stand in the order of the file's columns, which is also that of kCodes.
            // Field 0 is the index, so language i is read from field i + 1: zh_tw is entry 3 and
            // comes from field 4.
            std::string* cols[] = {&r.ko, &r.en, &r.ja, &r.zh_tw, &r.zh_cn, &r.hi, &r.ar, &r.ru,
                                   &r.de, &r.pl, &r.fr, &r.it,    &r.es,    &r.pt, &r.tr, &r.th,
                                   &r.vi, &r.id, &r.ms, &r.uk,    &r.ro,    &r.nl};
            for (int i = 0; i < kLanguageCount; ++i) *cols[i] = x.Text(i + 1);
            // Field 22 was the last one read, so 23 means that the row itself was complete.
            col = 23;
        },
        [this](LocalizingT&& r) { m_LocalizingData.push_back(std::move(r)); });
}

void TableDataManager::LoadShopText(std::string_view text) {
    WalkTable<ShopList>(
        text, "Load_Shop", false,
        [](ShopList& r, const std::vector<std::string_view>& f, int& col) {
            Fields x{f, col};
            r.index = x.Int(0);
            r.saletype = x.Int(1);
            // Price stays text and is not checked as a number.
            r.price = x.Text(2);
            r.gold = x.Int(3);
            r.salegold = x.Int(4);
            r.item1 = x.Int(5);
            r.item2 = x.Int(6);
            r.item3 = x.Int(7);
            r.saleitem1 = x.Int(8);
            r.saleitem2 = x.Int(9);
            r.saleitem3 = x.Int(10);
            r.display = x.Int(11);
            r.productkind = x.Int(12);
            // Covers the amounts; index, saletype, display and productkind may hold any integer.
            for (int v : {r.gold, r.salegold, r.item1, r.item2, r.item3, r.saleitem1, r.saleitem2, r.saleitem3})
                RequireNonNegative(v, "amount");
        },
        [this](ShopList&& r) { m_ShopList.push_back(std::move(r)); });
}

void TableDataManager::LoadDailyRewardText(std::string_view text) {
    WalkTable<DailyReward>(
        text, "Load_DailyReward", false,
        [](DailyReward& r, const std::vector<std::string_view>& f, int& col) {
            Fields x{f, col};
            r.index = x.Int(0);
            r.type = x.Int(1);
            r.reward = x.Int(2);
            RequireNonNegative(r.reward, "reward");
            // Type 1 takes a reward of 0, 1 or 2 here, whereas the free-box table numbers its
            // boosters 1 to 3.
            if (r.type == 1 && (r.reward < 0 || r.reward > 2)) throw TableError("booster outside 1-3");
        },
        [this](DailyReward&& r) { m_DailyReward.push_back(r); });
}

// Row order in the file matters, because GetBuyPrice looks rows up by position.
void TableDataManager::LoadBuyPriceText(std::string_view text) {
    WalkTable<BuyPrice>(
        text, "Load_BuyGold error", false,
        [](BuyPrice& r, const std::vector<std::string_view>& f, int& col) {
            Fields x{f, col};
            r.index = x.Int(0);
            r.type = x.Text(1);
            r.typeindex = x.Int(2);
            r.buyprice = x.Int(3);
            RequireNonNegative(r.buyprice, "price");
        },
        [this](BuyPrice&& r) { m_buyprice.push_back(std::move(r)); });
}

// Rows are grouped by type and keep their file order within each group.
void TableDataManager::LoadAchivementText(std::string_view text) {
    WalkTable<GPGSAchivement>(
        text, "Load_Achivement error", false,
        [](GPGSAchivement& r, const std::vector<std::string_view>& f, int& col) {
            Fields x{f, col};
            r.type = x.Int(0);
            r.value = x.Int(1);
            RequireNonNegative(r.value, "value");
        },
        [this](GPGSAchivement&& r) { m_achivement[r.type].push_back(r); });
}

void TableDataManager::LoadFreeBoxText(std::string_view text) {
    WalkTable<FreeBox>(
        text, "Load_cp error", false,
        [](FreeBox& r, const std::vector<std::string_view>& f, int& col) {
            Fields x{f, col};
            r.index = x.Int(0);
            r.type = x.Int(1);
            r.kind = x.Text(2);
            r.reward = x.Int(3);
            r.rate1 = x.Int(4);
            r.rate2 = x.Int(5);
            for (int v : {r.reward, r.rate1, r.rate2}) RequireNonNegative(v, "amount");
            // Kind is kept as text because only type 1 needs it to be a number. For that type
            // ParseInt also refuses text that is no integer.
            if (r.type == 1) {
                int booster = ParseInt(r.kind);
                if (booster < 1 || booster > 3) throw TableError("booster outside 1-3");
            }
        },
        [this](FreeBox&& r) { m_FreeBoxlist.push_back(std::move(r)); });
}

namespace {
// Reads one table resource; a missing one logs the shared note, a damaged one the loader's error.
template <class Fn>
void LoadResource(const TableDataManager& t, const char* path, const char* errorName, bool withLineText, Fn load) {
    std::optional<std::string> text;
    try {
        text = t.LoadFromResourceZip(path);
    } catch (const std::exception& e) {
        // Mirrors WalkTable's long form with zeros, as no line has been read yet.
        if (withLineText)
            Util::Debug::LogError(std::string("Error : 0Cnt : 0  ") + errorName + ": " + e.what());
        else
            Util::Debug::LogError(std::string(errorName) + " " + e.what());
        return;
    }
    // A missing resource is logged as a note, not an error, and load is not called.
    if (!text) {
        Util::Debug::Log("Load_LocalizingTable null");
        return;
    }
    // Runs outside the try block, as WalkTable handles its own errors. The view ends with this
    // function, so rows must copy what they keep.
    load(std::string_view(*text));
}
}  // namespace

void TableDataManager::Load_LocalizingTable() {
    // Emptied first, so a repeated load does not double the rows. If loading then fails,
    // GetLocalizeText answers "NULL Not Load".
    m_LocalizingData.clear();
    LoadResource(*this, "Table/Text", "Load_LocalizingTable", true,
                 [this](std::string_view t) { LoadLocalizingText(t); });
}
// The error name is the same one LoadShopText gives to WalkTable, so archive and row errors appear
// under one name. The other loaders pair up likewise.
void TableDataManager::Load_Shop() {
    LoadResource(*this, "Table/01_store", "Load_Shop", false, [this](std::string_view t) { LoadShopText(t); });
}
void TableDataManager::Load_DailyReward() {
    LoadResource(*this, "Table/03_daily_reward", "Load_DailyReward", false,
                 [this](std::string_view t) { LoadDailyRewardText(t); });
}
void TableDataManager::Load_BuyGold() {
    LoadResource(*this, "Table/04_buyprice", "Load_BuyGold error", false,
                 [this](std::string_view t) { LoadBuyPriceText(t); });
}
void TableDataManager::Load_Achivement() {
    LoadResource(*this, "Table/02_gpgs", "Load_Achivement error", false,
                 [this](std::string_view t) { LoadAchivementText(t); });
}
void TableDataManager::Load_FreeBoxReward() {
    LoadResource(*this, "Table/05_freeBox", "Load_cp error", false,
                 [this](std::string_view t) { LoadFreeBoxText(t); });
}
