// What is left of the windows that answered by themselves: the goal window still reads the
// player's click through this until it is drawn on the UI kit.
#pragma once

// Answers a stand-in window from the player's input; returns 1 for the main button, -1 for
// the way out, 0 for nothing this frame.
int StandInWindowInput();
