// Enums shared by the level files, the board, the match engine and the editor, with the name
// tables the JSON form uses (values are written by name, read by name or number).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

// The eight neighbours of a cell.
enum class SQR_DIR : int {
    // Zero is NONE, so a value-initialised SQR_DIR{} names no neighbour.
    NONE = 0,
    TOP = 1,
    BOTTOM = 2,
    LEFT = 3,
    RIGHT = 4,
    // The diagonals start here, after the four straight sides 1 to 4; Opposite has no answer for
    // them.
    TOPRIGHT = 5,
    TOPLEFT = 6,
    BOTTOMLEFT = 7,
    BOTTOMRIGHT = 8,
};

// The other side of a straight neighbour (NONE for the diagonals and NONE).
constexpr SQR_DIR Opposite(SQR_DIR d) {
    // Applying it twice returns the same straight side: TOP gives BOTTOM, which gives TOP. A NONE
    // result therefore tells the caller that the input was not a straight side.
    switch (d) {
        case SQR_DIR::TOP:
            return SQR_DIR::BOTTOM;
        case SQR_DIR::BOTTOM:
            return SQR_DIR::TOP;
        case SQR_DIR::LEFT:
            return SQR_DIR::RIGHT;
        case SQR_DIR::RIGHT:
            return SQR_DIR::LEFT;
        // Also catches numbers cast to SQR_DIR that the enum does not define.
        default:
            return SQR_DIR::NONE;
    }
}

// The side a cell is fed from. List is not a side: in a level file it marks the start of a
// drop chain.
enum class DROP_DIR : int {
    // There is no "none" here: a zeroed DROP_DIR means U. The numbers do not line up with SQR_DIR
    // either, where 0 is NONE and TOP is 1, so a plain cast between the two picks the wrong side.
    U = 0,
    D = 1,
    L = 2,
    R = 3,
    // A defined value like the others, so it passes EnumFromName and EnumFromInt; code that
    // switches over the four sides has to deal with it separately.
    List = 4,
};

// The numbers are grouped with gaps, so they do not serve as a dense array index. None is -1,
// which means a value-initialised ItemType{} is Normal and not None; an empty slot has to be set
// explicitly.
enum class ItemType : int {
    None = -1,
    Normal = 0,
    Butterfly = 1,
    Line_X = 2,
    Line_Y = 3,
    Line_C = 4,
    Bomb = 5,
    Rainbow = 6,
    // Closes the unbroken run from 0 to 7 and is itself an entry of the name table: EnumFromInt
    // accepts 7, while 8 to 19 give nullopt.
    CondItem_Last = 7,
    Donut = 20,
    Spiral = 21,
    JellyBear = 22,
    TimeBomb = 23,
    Mystery = 30,
    Chameleon = 31,
    ZivavUva = 35,
    Ghost = 36,
    Key = 40,
    BonusCross = 90,
    BonusBomb = 91,
    // These six are consecutive, 100 to 105. The spelling "Misson" is also the text looked up in
    // files, so correcting it here would stop existing names from being found.
    Misson_Food1 = 100,
    Misson_Food2 = 101,
    Misson_Food3 = 102,
    Misson_Food4 = 103,
    Misson_Food5 = 104,
    Misson_Food6 = 105,
};

// RED to ORANGE carry the same numbers 1 to 6 as Red to Orange in MissionKind, but the names
// differ in case, so a colour can cross over by number and not by name.
enum class ColorType : int {
    None = 0,
    RED = 1,
    YELLOW = 2,
    GREEN = 3,
    BLUE = 4,
    PURPLE = 5,
    ORANGE = 6,
    // Lies directly behind the six colours, so a loop over real colours must end at ORANGE. As a
    // MissionKind the number 7 would be Donut.
    Rnd = 7,
};

// No member has the value 0, so a value-initialised PanelType{} is undefined: IsDefined returns
// false and EnumName returns an empty text. The members run from 101 down to -33 with gaps, and
// the sign splits them into two groups, with Lolly_Cage and those listed after it negative.
enum class PanelType : int {
    Default_Empty = 101,
    Default_Full = 100,
    Creator_Empty = 90,
    Stele_Hide = 81,
    Stele = 82,
    Wafer_floor = 80,
    Jam = 79,
    // The letters run against the listing: A is the lowest number, 32, and D the highest, 35. The
    // Cake members do the same from 24 to 27.
    JewelTree_D = 35,
    JewelTree_C = 34,
    JewelTree_B = 33,
    JewelTree_A = 32,
    Ring = 31,
    MagicColor = 30,
    S_Tree = 29,
    Cracker = 28,
    Cake_D = 27,
    Cake_C = 26,
    Cake_B = 25,
    Cake_A = 24,
    ConveyerBelt = 23,
    IceCream_Block = 22,
    IceCream_Creator = 21,
    Bread_Block = 20,
    Fixed_Block = 19,
    Lolly_Cage = -10,
    Ice_Cage = -11,
    Bottle_Cage = -12,
    // The combined creators are values of their own and not bit flags: Creator_Food is -20 and
    // Creator_Sprial is -21, and the two together are -23. A test for one product has to list each
    // member that contains it.
    Creator_Food = -20,
    // "Sprial" is the spelling that name lookup expects, whereas ItemType uses "Spiral"; the two
    // cannot be matched by text.
    Creator_Sprial = -21,
    Creator_TimeBomb = -22,
    Creator_Food_Sprial = -23,
    Creator_Food_TimeBomb = -24,
    Creator_Sprial_TimeBomb = -25,
    Creator_Key = -26,
    Creator_Key_Food = -27,
    Creator_Key_TimeBomb = -28,
    Warp_In = -30,
    Warp_Out = -31,
    FoodArrive = -32,
    JellyBearStart = -33,
};

// A goal group.
enum class MissionType : int {
    // Zero is a real group, so a zeroed MissionType reads as OrderN and not as "no goal".
    OrderN = 0,
    OrderS = 1,
    Wafer = 2,
    Food = 3,
    Bear = 4,
    IceCream = 5,
    Jam = 6,
    Stele = 7,
};

// The thing a goal counts.
enum class MissionKind : int {
    // Several names also occur in MissionType under other numbers: Wafer is 2 there and 30 here,
    // Stele 7 there and 40 here. Casting between the two enums gives a wrong goal.
    None = 0,
    Red = 1,
    Yellow = 2,
    Green = 3,
    Blue = 4,
    Purple = 5,
    Orange = 6,
    Donut = 7,
    Spiral = 8,
    Bread = 9,
    LollyCage = 10,
    IceCage = 11,
    Cracker = 12,
    Bottle = 13,
    S_Tree = 14,
    // From here to Rainbow_Rainbow, 15 to 28, come four single kinds and their ten pairings. Each
    // pairing exists in one order only, with the later kind first: Bomb_Line is defined and
    // Line_Bomb is not, so a lookup has to sort the two parts before it forms the name.
    Line = 15,
    Line_Line = 16,
    Cross = 17,
    Cross_Line = 18,
    Cross_Cross = 19,
    Bomb = 20,
    Bomb_Line = 21,
    Bomb_Cross = 22,
    Bomb_Bomb = 23,
    Rainbow = 24,
    Rainbow_Line = 25,
    Rainbow_Cross = 26,
    Rainbow_Bomb = 27,
    Rainbow_Rainbow = 28,
    TimeBomb = 29,
    Wafer = 30,
    StrawberryCake = 31,
    ChocolatePiece = 32,
    MintCake = 33,
    Parfait = 34,
    WhiteCake = 35,
    Hamburger = 36,
    Bear = 37,
    IceCream = 38,
    Jam = 39,
    Stele = 40,
};

// Rows of the mystery weight table.
enum class MysterySettingType : int {
    // The rows are numbered 0 to 9 without gaps. Inserting one in the middle renumbers those after
    // it and shifts them against existing weight tables.
    Mystery_Basic = 0,
    Mystery_Easy = 1,
    Mystery_Normal = 2,
    Mystery_Hard = 3,
    Mystery_Candy = 4,
    Mystery_Special = 5,
    Mystery_Icecream = 6,
    Mystery_IceCreamCreator = 7,
    Mystery_Bear = 8,
    // No count member follows, unlike in the column enum; the number of rows is the size of the
    // name table, 10.
    Mystery_Empty = 9,
};

// Columns of the mystery weight table (Last is the column count).
enum class MysteryItemType : int {
    Normal = 0,
    Line = 1,
    Bomb = 2,
    XLine = 3,
    Rainbow = 4,
    // The iced variants repeat the first five columns at a distance of 5: Normal 0 becomes
    // Normal_Ice 5, and Rainbow 4 becomes Rainbow_Ice 9. The order of both runs has to stay the
    // same for that to hold.
    Normal_Ice = 5,
    Line_Ice = 6,
    Bomb_Ice = 7,
    XLine_Ice = 8,
    Rainbow_Ice = 9,
    Bread1 = 10,
    Bread2 = 11,
    Bread3 = 12,
    Bread4 = 13,
    Bread5 = 14,
    IceCream = 15,
    JellyBear = 16,
    Spiral = 17,
    TimeBomb = 18,
    Normal_Lolly = 19,
    Chameleon = 20,
    Butterfly = 21,
    // Valid columns are 0 to 21. A new column goes in before this one, and this number has to grow
    // with it.
    Last = 22,
};

// Rows of the tree weight table.
enum class S_TreeSettingType : int {
    Basic = 0,
    Easy = 1,
    Normal = 2,
    Hard = 3,
    Last_Test = 4,
};

// Columns of the tree weight table (Last is the column count).
enum class S_TreeItemType : int {
    // Each name except Last also exists in ItemType, mostly under another number: Line_X is 1 here
    // and 2 there, JellyBear 8 here and 22 there. Converting goes by name, not by cast.
    Normal = 0,
    Line_X = 1,
    Line_Y = 2,
    Line_C = 3,
    Bomb = 4,
    Rainbow = 5,
    Donut = 6,
    Spiral = 7,
    JellyBear = 8,
    TimeBomb = 9,
    Mystery = 10,
    Chameleon = 11,
    ZivavUva = 12,
    Ghost = 13,
    Key = 14,
    // One past the last column, Key = 14, so an index has to stay below it.
    Last = 15,
};

// Easy, Normal and Hard have the same numbers 1 to 3 as in S_TreeSettingType; 0 stands for Unknown
// here and for Basic there.
enum class DifficultyType : int {
    Unknown = 0,
    Easy = 1,
    Normal = 2,
    Hard = 3,
};

// ---- Name tables -----------------------------------------------------------------------------

// EnumTable<E>::entries lists every value of E with its name, as files spell it.
template <class E>
struct EnumTable;

// True only for enums with a specialisation below. The primary template is declared but not
// defined, so for another type the lookup of entries fails and the functions at the end reject the
// call at compile time. A new specialisation has to stand before the first use of its enum with
// them.
template <class E>
concept NamedEnum = requires { EnumTable<E>::entries; };

// The text comes from the enumerator itself through #v, so name and value cannot drift apart, and
// a misspelt entry does not compile. Renaming an enumerator also changes the text that files are
// matched against.
#define CF_ENUM_ENTRY(E, v) std::pair<E, std::string_view>{E::v, #v}

// The array's length and element type are deduced from the list. A forgotten enumerator raises no
// compile error: it is simply treated as undefined by the lookups, so each new enum value needs
// its line here too.
template <>
struct EnumTable<SQR_DIR> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(SQR_DIR, NONE),       CF_ENUM_ENTRY(SQR_DIR, TOP),
        CF_ENUM_ENTRY(SQR_DIR, BOTTOM),     CF_ENUM_ENTRY(SQR_DIR, LEFT),
        CF_ENUM_ENTRY(SQR_DIR, RIGHT),      CF_ENUM_ENTRY(SQR_DIR, TOPRIGHT),
        CF_ENUM_ENTRY(SQR_DIR, TOPLEFT),    CF_ENUM_ENTRY(SQR_DIR, BOTTOMLEFT),
        CF_ENUM_ENTRY(SQR_DIR, BOTTOMRIGHT),
    };
};

template <>
struct EnumTable<DROP_DIR> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(DROP_DIR, U), CF_ENUM_ENTRY(DROP_DIR, D),    CF_ENUM_ENTRY(DROP_DIR, L),
        CF_ENUM_ENTRY(DROP_DIR, R), CF_ENUM_ENTRY(DROP_DIR, List),
    };
};

// The position in the list is not the number: entries[9] is Donut, whose value is 20. Lookups
// therefore compare values and do not index.
template <>
struct EnumTable<ItemType> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(ItemType, None),         CF_ENUM_ENTRY(ItemType, Normal),
        CF_ENUM_ENTRY(ItemType, Butterfly),    CF_ENUM_ENTRY(ItemType, Line_X),
        CF_ENUM_ENTRY(ItemType, Line_Y),       CF_ENUM_ENTRY(ItemType, Line_C),
        CF_ENUM_ENTRY(ItemType, Bomb),         CF_ENUM_ENTRY(ItemType, Rainbow),
        CF_ENUM_ENTRY(ItemType, CondItem_Last), CF_ENUM_ENTRY(ItemType, Donut),
        CF_ENUM_ENTRY(ItemType, Spiral),       CF_ENUM_ENTRY(ItemType, JellyBear),
        CF_ENUM_ENTRY(ItemType, TimeBomb),     CF_ENUM_ENTRY(ItemType, Mystery),
        CF_ENUM_ENTRY(ItemType, Chameleon),    CF_ENUM_ENTRY(ItemType, ZivavUva),
        CF_ENUM_ENTRY(ItemType, Ghost),        CF_ENUM_ENTRY(ItemType, Key),
        CF_ENUM_ENTRY(ItemType, BonusCross),   CF_ENUM_ENTRY(ItemType, BonusBomb),
        CF_ENUM_ENTRY(ItemType, Misson_Food1), CF_ENUM_ENTRY(ItemType, Misson_Food2),
        CF_ENUM_ENTRY(ItemType, Misson_Food3), CF_ENUM_ENTRY(ItemType, Misson_Food4),
        CF_ENUM_ENTRY(ItemType, Misson_Food5), CF_ENUM_ENTRY(ItemType, Misson_Food6),
    };
};

template <>
struct EnumTable<ColorType> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(ColorType, None),   CF_ENUM_ENTRY(ColorType, RED),
        CF_ENUM_ENTRY(ColorType, YELLOW), CF_ENUM_ENTRY(ColorType, GREEN),
        CF_ENUM_ENTRY(ColorType, BLUE),   CF_ENUM_ENTRY(ColorType, PURPLE),
        CF_ENUM_ENTRY(ColorType, ORANGE), CF_ENUM_ENTRY(ColorType, Rnd),
    };
};

// Follows the declaration order, not the numeric one, so the search cannot assume sorted numbers.
template <>
struct EnumTable<PanelType> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(PanelType, Default_Empty),
        CF_ENUM_ENTRY(PanelType, Default_Full),
        CF_ENUM_ENTRY(PanelType, Creator_Empty),
        CF_ENUM_ENTRY(PanelType, Stele_Hide),
        CF_ENUM_ENTRY(PanelType, Stele),
        CF_ENUM_ENTRY(PanelType, Wafer_floor),
        CF_ENUM_ENTRY(PanelType, Jam),
        CF_ENUM_ENTRY(PanelType, JewelTree_D),
        CF_ENUM_ENTRY(PanelType, JewelTree_C),
        CF_ENUM_ENTRY(PanelType, JewelTree_B),
        CF_ENUM_ENTRY(PanelType, JewelTree_A),
        CF_ENUM_ENTRY(PanelType, Ring),
        CF_ENUM_ENTRY(PanelType, MagicColor),
        CF_ENUM_ENTRY(PanelType, S_Tree),
        CF_ENUM_ENTRY(PanelType, Cracker),
        CF_ENUM_ENTRY(PanelType, Cake_D),
        CF_ENUM_ENTRY(PanelType, Cake_C),
        CF_ENUM_ENTRY(PanelType, Cake_B),
        CF_ENUM_ENTRY(PanelType, Cake_A),
        CF_ENUM_ENTRY(PanelType, ConveyerBelt),
        CF_ENUM_ENTRY(PanelType, IceCream_Block),
        CF_ENUM_ENTRY(PanelType, IceCream_Creator),
        CF_ENUM_ENTRY(PanelType, Bread_Block),
        CF_ENUM_ENTRY(PanelType, Fixed_Block),
        CF_ENUM_ENTRY(PanelType, Lolly_Cage),
        CF_ENUM_ENTRY(PanelType, Ice_Cage),
        CF_ENUM_ENTRY(PanelType, Bottle_Cage),
        CF_ENUM_ENTRY(PanelType, Creator_Food),
        CF_ENUM_ENTRY(PanelType, Creator_Sprial),
        CF_ENUM_ENTRY(PanelType, Creator_TimeBomb),
        CF_ENUM_ENTRY(PanelType, Creator_Food_Sprial),
        CF_ENUM_ENTRY(PanelType, Creator_Food_TimeBomb),
        CF_ENUM_ENTRY(PanelType, Creator_Sprial_TimeBomb),
        CF_ENUM_ENTRY(PanelType, Creator_Key),
        CF_ENUM_ENTRY(PanelType, Creator_Key_Food),
        CF_ENUM_ENTRY(PanelType, Creator_Key_TimeBomb),
        CF_ENUM_ENTRY(PanelType, Warp_In),
        CF_ENUM_ENTRY(PanelType, Warp_Out),
        CF_ENUM_ENTRY(PanelType, FoodArrive),
        CF_ENUM_ENTRY(PanelType, JellyBearStart),
    };
};

template <>
struct EnumTable<MissionType> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(MissionType, OrderN), CF_ENUM_ENTRY(MissionType, OrderS),
        CF_ENUM_ENTRY(MissionType, Wafer),  CF_ENUM_ENTRY(MissionType, Food),
        CF_ENUM_ENTRY(MissionType, Bear),   CF_ENUM_ENTRY(MissionType, IceCream),
        CF_ENUM_ENTRY(MissionType, Jam),    CF_ENUM_ENTRY(MissionType, Stele),
    };
};

template <>
struct EnumTable<MissionKind> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(MissionKind, None),           CF_ENUM_ENTRY(MissionKind, Red),
        CF_ENUM_ENTRY(MissionKind, Yellow),         CF_ENUM_ENTRY(MissionKind, Green),
        CF_ENUM_ENTRY(MissionKind, Blue),           CF_ENUM_ENTRY(MissionKind, Purple),
        CF_ENUM_ENTRY(MissionKind, Orange),         CF_ENUM_ENTRY(MissionKind, Donut),
        CF_ENUM_ENTRY(MissionKind, Spiral),         CF_ENUM_ENTRY(MissionKind, Bread),
        CF_ENUM_ENTRY(MissionKind, LollyCage),      CF_ENUM_ENTRY(MissionKind, IceCage),
        CF_ENUM_ENTRY(MissionKind, Cracker),        CF_ENUM_ENTRY(MissionKind, Bottle),
        CF_ENUM_ENTRY(MissionKind, S_Tree),         CF_ENUM_ENTRY(MissionKind, Line),
        CF_ENUM_ENTRY(MissionKind, Line_Line),      CF_ENUM_ENTRY(MissionKind, Cross),
        CF_ENUM_ENTRY(MissionKind, Cross_Line),     CF_ENUM_ENTRY(MissionKind, Cross_Cross),
        CF_ENUM_ENTRY(MissionKind, Bomb),           CF_ENUM_ENTRY(MissionKind, Bomb_Line),
        CF_ENUM_ENTRY(MissionKind, Bomb_Cross),     CF_ENUM_ENTRY(MissionKind, Bomb_Bomb),
        CF_ENUM_ENTRY(MissionKind, Rainbow),        CF_ENUM_ENTRY(MissionKind, Rainbow_Line),
        CF_ENUM_ENTRY(MissionKind, Rainbow_Cross),  CF_ENUM_ENTRY(MissionKind, Rainbow_Bomb),
        CF_ENUM_ENTRY(MissionKind, Rainbow_Rainbow), CF_ENUM_ENTRY(MissionKind, TimeBomb),
        CF_ENUM_ENTRY(MissionKind, Wafer),          CF_ENUM_ENTRY(MissionKind, StrawberryCake),
        CF_ENUM_ENTRY(MissionKind, ChocolatePiece), CF_ENUM_ENTRY(MissionKind, MintCake),
        CF_ENUM_ENTRY(MissionKind, Parfait),        CF_ENUM_ENTRY(MissionKind, WhiteCake),
        CF_ENUM_ENTRY(MissionKind, Hamburger),      CF_ENUM_ENTRY(MissionKind, Bear),
        CF_ENUM_ENTRY(MissionKind, IceCream),       CF_ENUM_ENTRY(MissionKind, Jam),
        CF_ENUM_ENTRY(MissionKind, Stele),
    };
};

template <>
struct EnumTable<MysterySettingType> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(MysterySettingType, Mystery_Basic),
        CF_ENUM_ENTRY(MysterySettingType, Mystery_Easy),
        CF_ENUM_ENTRY(MysterySettingType, Mystery_Normal),
        CF_ENUM_ENTRY(MysterySettingType, Mystery_Hard),
        CF_ENUM_ENTRY(MysterySettingType, Mystery_Candy),
        CF_ENUM_ENTRY(MysterySettingType, Mystery_Special),
        CF_ENUM_ENTRY(MysterySettingType, Mystery_Icecream),
        CF_ENUM_ENTRY(MysterySettingType, Mystery_IceCreamCreator),
        CF_ENUM_ENTRY(MysterySettingType, Mystery_Bear),
        CF_ENUM_ENTRY(MysterySettingType, Mystery_Empty),
    };
};

// Last is listed as well, so entries.size() is 23 while the weight table has 22 columns. It also
// means that the text "Last" and the number 22 are accepted by the lookups.
template <>
struct EnumTable<MysteryItemType> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(MysteryItemType, Normal),      CF_ENUM_ENTRY(MysteryItemType, Line),
        CF_ENUM_ENTRY(MysteryItemType, Bomb),        CF_ENUM_ENTRY(MysteryItemType, XLine),
        CF_ENUM_ENTRY(MysteryItemType, Rainbow),     CF_ENUM_ENTRY(MysteryItemType, Normal_Ice),
        CF_ENUM_ENTRY(MysteryItemType, Line_Ice),    CF_ENUM_ENTRY(MysteryItemType, Bomb_Ice),
        CF_ENUM_ENTRY(MysteryItemType, XLine_Ice),   CF_ENUM_ENTRY(MysteryItemType, Rainbow_Ice),
        CF_ENUM_ENTRY(MysteryItemType, Bread1),      CF_ENUM_ENTRY(MysteryItemType, Bread2),
        CF_ENUM_ENTRY(MysteryItemType, Bread3),      CF_ENUM_ENTRY(MysteryItemType, Bread4),
        CF_ENUM_ENTRY(MysteryItemType, Bread5),      CF_ENUM_ENTRY(MysteryItemType, IceCream),
        CF_ENUM_ENTRY(MysteryItemType, JellyBear),   CF_ENUM_ENTRY(MysteryItemType, Spiral),
        CF_ENUM_ENTRY(MysteryItemType, TimeBomb),    CF_ENUM_ENTRY(MysteryItemType, Normal_Lolly),
        CF_ENUM_ENTRY(MysteryItemType, Chameleon),   CF_ENUM_ENTRY(MysteryItemType, Butterfly),
        CF_ENUM_ENTRY(MysteryItemType, Last),
    };
};

template <>
struct EnumTable<S_TreeSettingType> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(S_TreeSettingType, Basic),  CF_ENUM_ENTRY(S_TreeSettingType, Easy),
        CF_ENUM_ENTRY(S_TreeSettingType, Normal), CF_ENUM_ENTRY(S_TreeSettingType, Hard),
        CF_ENUM_ENTRY(S_TreeSettingType, Last_Test),
    };
};

// Holds Last too, which makes 16 entries for 15 columns.
template <>
struct EnumTable<S_TreeItemType> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(S_TreeItemType, Normal),    CF_ENUM_ENTRY(S_TreeItemType, Line_X),
        CF_ENUM_ENTRY(S_TreeItemType, Line_Y),    CF_ENUM_ENTRY(S_TreeItemType, Line_C),
        CF_ENUM_ENTRY(S_TreeItemType, Bomb),      CF_ENUM_ENTRY(S_TreeItemType, Rainbow),
        CF_ENUM_ENTRY(S_TreeItemType, Donut),     CF_ENUM_ENTRY(S_TreeItemType, Spiral),
        CF_ENUM_ENTRY(S_TreeItemType, JellyBear), CF_ENUM_ENTRY(S_TreeItemType, TimeBomb),
        CF_ENUM_ENTRY(S_TreeItemType, Mystery),   CF_ENUM_ENTRY(S_TreeItemType, Chameleon),
        CF_ENUM_ENTRY(S_TreeItemType, ZivavUva),  CF_ENUM_ENTRY(S_TreeItemType, Ghost),
        CF_ENUM_ENTRY(S_TreeItemType, Key),       CF_ENUM_ENTRY(S_TreeItemType, Last),
    };
};

template <>
struct EnumTable<DifficultyType> {
    static constexpr std::array entries{
        CF_ENUM_ENTRY(DifficultyType, Unknown), CF_ENUM_ENTRY(DifficultyType, Easy),
        CF_ENUM_ENTRY(DifficultyType, Normal),  CF_ENUM_ENTRY(DifficultyType, Hard),
    };
};

#undef CF_ENUM_ENTRY

// The name of a value; empty for a value the enum does not define.
template <NamedEnum E>
constexpr std::string_view EnumName(E value) {
    // A linear scan that can also run at compile time. The returned view points to a string
    // literal, so it stays valid for the whole run.
    for (const auto& [v, name] : EnumTable<E>::entries)
        if (v == value) return name;
    return {};
}

// The value with that name (case-sensitive); nullopt for an unknown name.
template <NamedEnum E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
    // The whole text has to match: "RED" finds a ColorType, while "red" or "RED " does not.
    for (const auto& [v, n] : EnumTable<E>::entries)
        if (n == name) return v;
    // Reported apart from any value, because 0 is a real member in several of these enums and
    // could not signal a failure.
    return std::nullopt;
}

// The value with that number; nullopt when the enum defines no such value.
template <NamedEnum E>
constexpr std::optional<E> EnumFromInt(long long number) {
    // The enum value is widened instead of the number being narrowed. Cast to int, 4294967296
    // would typically become 0 and pass for a valid member; compared this way it matches nothing.
    // Negative numbers work too: -33 gives JellyBearStart.
    for (const auto& [v, n] : EnumTable<E>::entries)
        if (static_cast<long long>(v) == number) return v;
    return std::nullopt;
}

template <NamedEnum E>
constexpr bool IsDefined(E value) {
    // Works because names made by the macro are not empty, so an empty result can only mean that
    // no entry matched. Members such as Last count as defined.
    return !EnumName(value).empty();
}
