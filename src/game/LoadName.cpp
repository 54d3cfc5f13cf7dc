#include "game/LoadName.h"

// The game only ever loads "Game" through the loading screen; starting with it, a loading screen
// reached any other way (the console's scene command) still goes somewhere.
std::string LoadName::LoadNameing = "Game";
