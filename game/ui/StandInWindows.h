// Registers the window templates that exist so far.
#pragma once

void RegisterStandInWindows();
