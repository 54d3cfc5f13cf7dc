/*
 * Holds the program's single callback table, built on first use.
 */
#include "common/GameCallbacks.h"

namespace Brantwell::QFX::Scripts {

GameCallbacks& gameCallbacks() {
  static GameCallbacks table;
  return table;
}

}  // namespace Brantwell::QFX::Scripts
