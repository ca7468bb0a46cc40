// The crumbfall executable: the game in a window, or headless for tests and the bot.
#include <cstdio>
#include <string>

#include "game/app/Options.h"
#include "game/app/GameApp.h"

int main(int argc, char** argv) {
    crumbfall::Options opts;
    std::string error;
    if (!crumbfall::ParseOptions(argc, argv, opts, error)) {
        std::fprintf(stderr, "crumbfall: %s\n%s", error.c_str(), crumbfall::UsageText().c_str());
        return 2;
    }
    if (opts.help) {
        std::fputs(crumbfall::UsageText().c_str(), stdout);
        return 0;
    }
    return crumbfall::RunGame(opts);
}
