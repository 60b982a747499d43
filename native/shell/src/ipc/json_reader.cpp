#include "shell/json_reader.hpp"

#include <simdjson.h>

#include "byte_arrays.hpp"

namespace shell {

namespace {

// Converts a parsed document whose lifted byte arrays stand as "[]", putting them back.
class Converter {
 public:
  explicit Converter(std::vector<std::pair<std::size_t, Bytes>> lifted) : lifted_(std::move(lifted)) {}

  // An integer zero was read: its text may have been "-0", which the SIMD parser reads as 0
  // and the general reader keeps signed.
  bool saw_integer_zero() const { return saw_integer_zero_; }

  Json operator()(simdjson::dom::element element) {
    switch (element.type()) {
      case simdjson::dom::element_type::ARRAY: {
        // Arrays are met here in the order in which they open in the text, as they were counted.
        std::size_t place = arrays_seen_++;
        if (next_lifted_ < lifted_.size() && lifted_[next_lifted_].first == place) {
          return Json::binary(std::move(lifted_[next_lifted_++].second));
        }
        simdjson::dom::array items = element.get_array().value_unsafe();
        Json array = Json::array();
        auto& values = array.get_ref<Json::array_t&>();
        values.reserve(items.size());
        for (simdjson::dom::element item : items) values.push_back((*this)(item));
        return array;
      }
      case simdjson::dom::element_type::OBJECT: {
        simdjson::dom::object fields = element.get_object().value_unsafe();
        Json object = Json::object();
        // As with the general reader, a repeated key keeps its last value.
        for (auto field : fields) object[std::string(field.key)] = (*this)(field.value);
        return object;
      }
      case simdjson::dom::element_type::INT64: {
        std::int64_t value = element.get_int64().value_unsafe();
        saw_integer_zero_ |= value == 0;
        // The general reader keeps non-negative integers unsigned.
        return value >= 0 ? Json(static_cast<std::uint64_t>(value)) : Json(value);
      }
      case simdjson::dom::element_type::UINT64:
        return Json(element.get_uint64().value_unsafe());
      case simdjson::dom::element_type::DOUBLE:
        return Json(element.get_double().value_unsafe());
      case simdjson::dom::element_type::STRING:
        return Json(std::string(element.get_string().value_unsafe()));
      case simdjson::dom::element_type::BOOL:
        return Json(element.get_bool().value_unsafe());
      case simdjson::dom::element_type::NULL_VALUE:
        return Json(nullptr);
    }
    return Json(nullptr);
  }

 private:
  std::vector<std::pair<std::size_t, Bytes>> lifted_;
  std::size_t next_lifted_ = 0;
  std::size_t arrays_seen_ = 0;
  bool saw_integer_zero_ = false;
};

}  // namespace

Json plain_json(const Json& value) {
  if (value.is_binary())
    return Json(std::vector<std::uint64_t>(value.get_binary().begin(), value.get_binary().end()));
  if (value.is_array()) {
    Json array = Json::array();
    for (const Json& item : value) array.push_back(plain_json(item));
    return array;
  }
  if (value.is_object()) {
    Json object = Json::object();
    for (auto item = value.begin(); item != value.end(); ++item)
      object[item.key()] = plain_json(item.value());
    return object;
  }
  return value;
}

std::optional<Json> read_json(std::string_view text) {
  auto lifted = lift_byte_arrays(text);
  std::string_view rest = lifted ? std::string_view(lifted->rest) : text;
  thread_local simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(rest.data(), rest.size(), true).get(root) == simdjson::SUCCESS) {
    Converter convert(lifted ? std::move(lifted->arrays) : decltype(lifted->arrays)());
    Json value = convert(root);
    // JSON.stringify never writes "-0": only a text written otherwise takes the slow path.
    if (!convert.saw_integer_zero() || rest.find("-0") == std::string_view::npos) return value;
  }
  // What the SIMD parser refuses (integers beyond 64 bits, for one) the general reader decides;
  // that reader takes a zero byte for the end of the text, and no JSON text holds one.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace shell
