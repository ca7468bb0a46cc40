// contact_sheet --sprites DIR --out FILE.png [--columns N] [--cell PX] [--match TEXT]
//
// Draws every SVG sprite of DIR into one PNG for review, in name order: each sprite in its own
// cell over a light checkerboard (so see-through parts show), fitted into the cell without
// growing past twice its size, with its name and its size in units underneath. A second band at
// the top shows the pieces, their special marks and the board obstacles at play size (0.8 pixels
// a unit, the 540 x 960 window's scale) on the floor tiles, where readability counts.
//
// --match keeps only the sprites whose name holds TEXT (a closer look at one family).
//
// The sprites are rasterised by SDL2_image, the same loader the game uses, so what the sheet
// shows is what the game draws.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The whole file text stays in memory, so a board sprite can be rasterised twice, at play size and
// at cell size, without a second read.
struct Svg {
    std::string name;
    std::string text;
    double w = 0, h = 0;  // units, from the root element
};

// Takes the size from the first <svg ...> tag with regular expressions, not an XML parser. Returns
// false when the file does not open, has no such tag, or either side is missing or zero, so later
// code may divide by w and h.
bool ReadSvg(const fs::path& p, Svg& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.name = p.stem().string();
    static const std::regex root(R"re(<svg\b[^>]*>)re");
    std::smatch m;
    if (!std::regex_search(out.text, m, root)) return false;
    const std::string tag = m[0];
    // The number ends at the first character that is neither a digit nor a dot, so width="72px"
    // gives 72. Only double-quoted values match.
    static const std::regex width(R"re(\bwidth\s*=\s*"([0-9.]+))re"), height(R"re(\bheight\s*=\s*"([0-9.]+))re");
    std::smatch a;
    if (std::regex_search(tag, a, width)) out.w = std::stod(a[1]);
    if (std::regex_search(tag, a, height)) out.h = std::stod(a[1]);
    return out.w > 0 && out.h > 0;
}

// The caller owns the returned surface and must free it; null means the sprite did not load. Sizes
// under 1 are raised to 1, since a thin sprite can round down to 0 pixels.
SDL_Surface* Rasterise(const Svg& s, int w, int h) {
    // SDL reads straight from s.text without copying it, so the text must stay alive and unchanged
    // until the stream is closed.
    SDL_RWops* rw = SDL_RWFromConstMem(s.text.data(), int(s.text.size()));
    SDL_Surface* raw = rw ? IMG_LoadSizedSVG_RW(rw, std::max(1, w), std::max(1, h)) : nullptr;
    // The SVG loader leaves the stream open, so it is closed here whether or not loading worked.
    if (rw) SDL_RWclose(rw);
    if (!raw) return nullptr;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    // Blending makes later blits mix by alpha, so see-through parts show the floor or checkerboard
    // below.
    if (conv) SDL_SetSurfaceBlendMode(conv, SDL_BLENDMODE_BLEND);
    return conv;
}

// SDL_FillRect stores the value as it is, without blending or converting it, so argb is right only
// for an ARGB8888 surface such as the sheet.
void Fill(SDL_Surface* dst, int x, int y, int w, int h, Uint32 argb) {
    SDL_Rect r{x, y, w, h};
    SDL_FillRect(dst, &r, argb);
}

// The last square of a row or column is cut to the area: a width of 100 gives twelve squares of 8
// and one of 4.
void Checker(SDL_Surface* dst, int x, int y, int w, int h) {
    const int sq = 8;
    for (int yy = 0; yy < h; yy += sq)
        for (int xx = 0; xx < w; xx += sq)
            Fill(dst, x + xx, y + yy, std::min(sq, w - xx), std::min(sq, h - yy),
                 ((xx / sq + yy / sq) & 1) ? 0xFFE4E0EA : 0xFFF6F4F8);
}

// A null source draws nothing, so callers can pass a floor tile that was not found or did not
// load.
void Blit(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
    if (!src) return;
    SDL_Rect r{x, y, src->w, src->h};
    SDL_BlitSurface(src, nullptr, dst, &r);
}

// Centres the text on cx with its top at y. Without a font it draws nothing, which is how the
// sheet goes on when OpenFont finds none.
void Text(TTF_Font* font, SDL_Surface* dst, const std::string& s, int cx, int y, int maxW, SDL_Color c) {
    if (!font || s.empty()) return;
    std::string t = s;
    int w = 0, h = 0;
    // Shorten from the middle until it fits the cell.
    while (TTF_SizeUTF8(font, t.c_str(), &w, &h) == 0 && w > maxW && t.size() > 6) {
        // Each pass swaps three bytes for one "~": "piece_blue" has mid 5 and becomes "pie~blue",
        // then "pi~lue". At six bytes the loop stops even if the text is still too wide.
        const size_t mid = t.size() / 2;
        t = t.substr(0, mid - 2) + "~" + t.substr(mid + 1);
    }
    SDL_Surface* g = TTF_RenderUTF8_Blended(font, t.c_str(), c);
    if (!g) return;
    Blit(g, dst, cx - g->w / 2, y);
    SDL_FreeSurface(g);
}

TTF_Font* OpenFont(int size) {
    const char* candidates[] = {
        "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
        "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    };
    // A font file that exists but does not open is passed over for the next one. The caller closes
    // the font it gets.
    for (const char* f : candidates)
        if (fs::exists(f))
            if (TTF_Font* font = TTF_OpenFont(f, size)) return font;
    return nullptr;
}

// What shows on the board, in the order a player meets it: the plain pieces, their specials,
// the other pieces, then the obstacles.
bool OnBoard(const std::string& n) {
    // An item name counts only when a non-digit follows the prefix: "item_bomb" is in, "item_3" is
    // out. The size test rules out a bare "item_", and the cast is there because isdigit must not
    // be given a negative char.
    return n.rfind("piece_", 0) == 0 || (n.rfind("item_", 0) == 0 && n.size() > 5 && !std::isdigit(static_cast<unsigned char>(n[5]))) ||
           (n.rfind("panel_", 0) == 0 && n.find("creator_handle") == std::string::npos);
}

}  // namespace

// Returns 2 for bad arguments and 1 when no sprite is found, SDL fails, a sprite in the grid does
// not rasterise or the PNG is not written. Files that ReadSvg turns down are reported but do not
// change the result.
int main(int argc, char** argv) {
    std::string dir, out, match;
    // The parser raises columns to at least 1, because it is a divisor below, and cell to at least
    // 48, so the insets taken off it leave a drawing area.
    int columns = 12, cell = 150;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last, without its value, fails the i + 1 < argc test and ends in the
        // usage message.
        if (a == "--sprites" && i + 1 < argc) dir = argv[++i];
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--columns" && i + 1 < argc) columns = std::max(1, std::atoi(argv[++i]));
        else if (a == "--cell" && i + 1 < argc) cell = std::max(48, std::atoi(argv[++i]));
        else if (a == "--match" && i + 1 < argc) match = argv[++i];
        else {
            std::fprintf(stderr, "usage: contact_sheet --sprites DIR --out FILE.png [--columns N] [--cell PX] [--match TEXT]\n");
            return 2;
        }
    }
    if (dir.empty() || out.empty()) {
        std::fprintf(stderr, "usage: contact_sheet --sprites DIR --out FILE.png [--columns N] [--cell PX] [--match TEXT]\n");
        return 2;
    }
    std::vector<Svg> sprites;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty loop instead of an exception, and the
    // check after the loop reports it. Subfolders are not entered.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.path().extension() != ".svg") continue;
        if (!match.empty() && e.path().stem().string().find(match) == std::string::npos) continue;
        Svg s;
        if (ReadSvg(e.path(), s)) sprites.push_back(std::move(s));
        else std::fprintf(stderr, "contact_sheet: %s has no width and height\n", e.path().string().c_str());
    }
    if (ec || sprites.empty()) {
        std::fprintf(stderr, "contact_sheet: no sprites in %s\n", dir.c_str());
        return 1;
    }
    // Directory order is unspecified, so sorting keeps the sheet's layout the same between runs.
    // It must come before board takes pointers into this vector.
    std::sort(sprites.begin(), sprites.end(), [](const Svg& a, const Svg& b) { return a.name < b.name; });

    // No SDL subsystem is needed, as everything is drawn on surfaces in memory.
    if (SDL_Init(0) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "contact_sheet: SDL: %s\n", SDL_GetError());
        return 1;
    }
    TTF_Font* font = OpenFont(11);
    TTF_Font* title = OpenFont(16);
    if (!font) std::fprintf(stderr, "contact_sheet: no font found, the cells go without names\n");

    // Play-size band: 0.8 px a unit, a floor tile under each piece and panel.
    const double playScale = 0.8;
    // These pointers refer to elements of sprites, which must not grow or be reordered from here
    // on.
    std::vector<const Svg*> board;
    for (const Svg& s : sprites)
        if (OnBoard(s.name)) board.push_back(&s);
    const Svg* floorA = nullptr;
    const Svg* floorB = nullptr;
    for (const Svg& s : sprites) {
        if (s.name == "cell_floor") floorA = &s;
        if (s.name == "cell_floor_dark") floorB = &s;
    }
    // 72 units are one tile: 72 * 0.8 = 57.6, rounded to 58 pixels. With the default 12 columns of
    // 150, bandCols is 1800 / 58 = 31.
    const int tile = int(std::lround(72 * playScale));
    const int bandCols = std::max(1, (columns * cell) / tile);
    int bandRows = 0, bandUsed = 0;
    // A dry run of the band's layout to learn its height. Its span and wrap rules must match the
    // drawing loop below, or the rows would not fit the space reserved. A sprite 144 units wide
    // spans 2 tiles, one of 100 spans 1.
    for (const Svg* s : board) {
        const int span = std::max(1, int(std::lround(s->w / 72.0)));
        if (bandUsed + span > bandCols || bandRows == 0) ++bandRows, bandUsed = 0;
        bandUsed += span;
    }
    const int margin = 12, titleH = 26, labelH = 30;
    const int sheetW = columns * cell + 2 * margin;
    const int bandH = bandRows * tile;
    const int bandBlock = board.empty() ? 0 : titleH + bandH + margin;  // no band without board sprites
    // Rounds up: 25 sprites in 12 columns give (25 + 11) / 12 = 3 rows.
    const int gridRows = (int(sprites.size()) + columns - 1) / columns;
    // The terms follow the steps y takes while drawing, so a change to one needs the same change
    // to the other.
    const int sheetH = margin + bandBlock + titleH + gridRows * (cell + labelH) + margin;

    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, sheetW, sheetH, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!sheet) {
        std::fprintf(stderr, "contact_sheet: %s\n", SDL_GetError());
        return 1;
    }
    Fill(sheet, 0, 0, sheetW, sheetH, 0xFFFFFFFF);
    const SDL_Color ink{60, 40, 60, 255}, faint{120, 110, 125, 255};
    int y = margin;
    if (!board.empty()) {
        Text(title, sheet, "On the board at play size (0.8 px a unit)", sheetW / 2, y, sheetW, ink);
        y += titleH;
        // Two pixels larger than a tile and drawn one pixel up and left, so neighbouring tiles
        // overlap and leave no seam. When --match filters the floor sprites out, both stay null
        // and the band has no floor.
        SDL_Surface* fa = floorA ? Rasterise(*floorA, tile + 2, tile + 2) : nullptr;
        SDL_Surface* fb = floorB ? Rasterise(*floorB, tile + 2, tile + 2) : nullptr;
        int col = 0, row = -1;
        for (const Svg* s : board) {
            const int span = std::max(1, int(std::lround(s->w / 72.0)));
            if (row < 0 || col + span > bandCols) ++row, col = 0;
            const int x0 = margin + col * tile, y0 = y + row * tile;
            // The parity of column plus row alternates the two floors, also under a sprite that
            // spans several tiles.
            for (int k = 0; k < span; ++k) Blit(((col + k + row) & 1) ? fb : fa, sheet, x0 + k * tile - 1, y0 - 1);
            SDL_Surface* img = Rasterise(*s, int(std::lround(s->w * playScale)), int(std::lround(s->h * playScale)));
            if (img) {
                // Centred over its span. A sprite larger than its tiles gets a negative offset and
                // sticks out equally on both sides.
                Blit(img, sheet, x0 + (span * tile - img->w) / 2, y0 + (tile - img->h) / 2);
                SDL_FreeSurface(img);
            } else {
                std::fprintf(stderr, "contact_sheet: %s does not load\n", s->name.c_str());
            }
            col += span;
        }
        if (fa) SDL_FreeSurface(fa);
        if (fb) SDL_FreeSurface(fb);
        y += bandH + margin;
    }
    Text(title, sheet, "Every sprite (" + std::to_string(sprites.size()) + "), fitted into its cell", sheetW / 2, y, sheetW, ink);
    y += titleH;
    int failed = 0;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Svg& s = sprites[i];
        const int cx = margin + int(i % size_t(columns)) * cell, cy = y + int(i / size_t(columns)) * (cell + labelH);
        Checker(sheet, cx + 3, cy + 3, cell - 6, cell - 6);
        // In a 150 pixel cell, a 300 x 100 sprite gets min(0.47, 1.4, 2) and becomes 140 x 47,
        // while a 20 x 20 one stops at the factor 2 and becomes 40 x 40.
        const double fit = std::min({(cell - 10) / s.w, (cell - 10) / s.h, 2.0});
        SDL_Surface* img = Rasterise(s, int(std::lround(s.w * fit)), int(std::lround(s.h * fit)));
        if (img) {
            Blit(img, sheet, cx + (cell - img->w) / 2, cy + (cell - img->h) / 2);
            SDL_FreeSurface(img);
        } else {
            ++failed;
            std::fprintf(stderr, "contact_sheet: %s does not load\n", s.name.c_str());
            // A red square marks the sprite that failed. The sheet is still finished and saved,
            // but the exit code becomes 1.
            Fill(sheet, cx + cell / 2 - 20, cy + cell / 2 - 20, 40, 40, 0xFFFF0000);
        }
        // The name and, 14 pixels lower, the size share the labelH strip under the cell.
        Text(font, sheet, s.name, cx + cell / 2, cy + cell, cell - 4, ink);
        char size[32];
        std::snprintf(size, sizeof size, "%g x %g", s.w, s.h);
        Text(font, sheet, size, cx + cell / 2, cy + cell + 14, cell - 4, faint);
    }
    const bool saved = IMG_SavePNG(sheet, out.c_str()) == 0;
    if (!saved) std::fprintf(stderr, "contact_sheet: cannot write %s: %s\n", out.c_str(), SDL_GetError());
    else std::printf("contact_sheet: %zu sprites -> %s\n", sprites.size(), out.c_str());
    SDL_FreeSurface(sheet);
    // Fonts must be closed before TTF_Quit shuts the library down.
    if (font) TTF_CloseFont(font);
    if (title) TTF_CloseFont(title);
    TTF_Quit();
    SDL_Quit();
    return saved && failed == 0 ? 0 : 1;
}
