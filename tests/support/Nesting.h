#pragma once
// Deeply nested text for the tests of documents that nest too deep: `open` n times, `inner`,
// then `close` n times ("[[[1]]]" is Nest("[", "1", "]", 3)).
#include <string>

namespace dh::test {

inline std::string Nest(const std::string& open, const std::string& inner, const std::string& close, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  s += inner;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

}  // namespace dh::test
