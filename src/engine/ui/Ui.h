#pragma once
// Everything of the UI module in one include.
#include "engine/ui/Canvas.h"
#include "engine/ui/Control.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
