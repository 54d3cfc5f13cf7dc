#include "game/LoadName.h"

std::string LoadName::LoadNameing;
