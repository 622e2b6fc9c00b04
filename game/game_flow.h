// Game flow: screens, missions, waves, the attract demo.
#pragma once

// Starts the attract demo from the main menu. Not written yet: until the
// game flow lands this does nothing and the main menu stays up.
void DemoStart();
