#pragma once
// Which scene the loading screen is to load. Level select sets it before it opens "Loading".
#include <string>

class LoadName {
 public:
  static std::string LoadNameing;
};
