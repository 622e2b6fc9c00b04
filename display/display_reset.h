// One call that brings every module of the display engine back to its
// program-start state: no picture, font, text layer, sprite set or texture
// loaded, the renderer's buffers and tables freed, the screen descriptor
// empty, the display module's flags cleared. Hooks other layers installed
// are kept; the display device itself is not touched (DisplayShutdown gives
// it back).
#pragma once

void DisplayReset();
