#pragma once
// Parsing JSON from files the player may have damaged or hand-edited (scenes, parts, materials).
//
// nlohmann-json throws for a number too large for a double (`1e400`) and builds values of any
// depth, which later code copies and walks recursively. ParseJsonText never throws, refuses
// nesting deeper than a limit, and says where in the document a fault lies: a path of keys and
// indices, with the name (and component type) of each scene object on the way, e.g.
//   object 'House/Door': components[0] (Door).speed: the number 9e944 is out of range
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dh {

/// Deepest nesting of arrays and objects a scene, part or material file may use.
/// [Limit: the real scenes stay under 20]
constexpr int kMaxJsonDepth = 200;

namespace detail {

/// Where the parser is in the document, kept as it reads.
struct JsonPathStep {
  bool array = false;
  size_t index = 0;        // arrays: the element being read
  std::string key;         // objects: the member being read
  std::string name, type;  // objects: their "name" and "type" strings, once read
};

/// "object 'A/B': components[1] (Door).speed" for a path into a scene file, else keys and
/// indices ("settings.fog[2]"). Empty at the top level.
std::string DescribeJsonPath(const std::vector<JsonPathStep>& steps);

template <class BasicJson>
class TrackingSax {
 public:
  using number_integer_t = typename BasicJson::number_integer_t;
  using number_unsigned_t = typename BasicJson::number_unsigned_t;
  using number_float_t = typename BasicJson::number_float_t;
  using string_t = typename BasicJson::string_t;
  using binary_t = typename BasicJson::binary_t;

  TrackingSax(BasicJson& out, int maxDepth) : dom_(out, false), maxDepth_(maxDepth) {}

  bool null() { return Value() && dom_.null(); }
  bool boolean(bool v) { return Value() && dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return Value() && dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return Value() && dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return Value() && dom_.number_float(v, s); }
  bool binary(binary_t& v) { return Value() && dom_.binary(v); }
  bool string(string_t& v) {
    if (!Value()) return false;
    if (!steps_.empty() && !steps_.back().array) {
      JsonPathStep& s = steps_.back();
      if (s.key == "name" && s.name.empty()) s.name = v;
      if (s.key == "type" && s.type.empty()) s.type = v;
    }
    return dom_.string(v);
  }
  bool start_object(std::size_t n) { return Open(false) && dom_.start_object(n); }
  bool key(string_t& k) {
    steps_.back().key = k;
    return dom_.key(k);
  }
  bool end_object() { return Close() && dom_.end_object(); }
  bool start_array(std::size_t n) { return Open(true) && dom_.start_array(n); }
  bool end_array() { return Close() && dom_.end_array(); }

  template <class Exception>
  bool parse_error(std::size_t, const std::string& token, const Exception& ex) {
    // In an array, the fault is in the element after the last one read.
    if (!steps_.empty() && steps_.back().array && started_.back()) ++steps_.back().index;
    std::string where = DescribeJsonPath(steps_);
    std::string what;
    if (ex.id == 406) {
      what = "the number " + token + " is out of range";
    } else {
      what = ex.what();
      if (auto p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos)
        what = what.substr(p + 2);
    }
    error_ = where.empty() ? what : where + ": " + what;
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // A value begins: in an array, it is the next element.
  bool Value() {
    if (!steps_.empty() && steps_.back().array) {
      if (started_.back()) ++steps_.back().index;
      started_.back() = true;
    }
    return true;
  }
  bool Open(bool array) {
    Value();
    if (static_cast<int>(steps_.size()) >= maxDepth_) {
      std::string where = DescribeJsonPath(steps_);
      error_ = (where.empty() ? "" : where + ": ") + "arrays and objects nested more than " +
               std::to_string(maxDepth_) + " deep";
      return false;
    }
    JsonPathStep s;
    s.array = array;
    steps_.push_back(std::move(s));
    started_.push_back(false);
    return true;
  }
  bool Close() {
    steps_.pop_back();
    started_.pop_back();
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<BasicJson> dom_;
  int maxDepth_;
  std::vector<JsonPathStep> steps_;
  std::vector<bool> started_;
  std::string error_;
};

}  // namespace detail

/// Parses `text` into `out`. False with `error` saying what is wrong and where (no file name);
/// never throws.
template <class BasicJson>
bool ParseJsonText(const std::string& text, BasicJson& out, std::string& error, int maxDepth = kMaxJsonDepth) {
  BasicJson doc;
  detail::TrackingSax<BasicJson> sax(doc, maxDepth);
  bool ok = false;
  try {
    ok = BasicJson::sax_parse(text, &sax);
  } catch (const std::exception& e) {  // out of memory, or a fault the handler did not see
    error = e.what();
    return false;
  }
  if (!ok) {
    error = sax.error().empty() ? "not valid JSON" : sax.error();
    return false;
  }
  out = std::move(doc);
  return true;
}

}  // namespace dh
