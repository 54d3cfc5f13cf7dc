#pragma once
// Game code asks for the volume by its own name; it lives with the other screen effects.
#include "engine/render/Effects.h"
