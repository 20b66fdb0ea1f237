/*
 * Declares a script component that carries a list of strings and no behaviour of its own.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/Script.h"

class Lantern : public dh::Script {
 public:
  std::vector<std::string> wicks;
};
