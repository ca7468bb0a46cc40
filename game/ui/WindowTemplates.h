// Registers every window template ("ui/" + the WindowIds name) the game has, and the gift
// window ("ui/special_gift_window", which has no id).
#pragma once

void RegisterWindowTemplates();
