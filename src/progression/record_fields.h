#pragma once
// Reading a plain data record (a catalog entry, an unlock step) from template
// JSON: an object whose keys are the record's fields, each read with the field
// type's own FieldTraits. A missing key keeps the field's default; an unknown key
// or a value of the wrong kind is an error naming the key.
//
//   return ReadRecord(j, out, ctx, error, "dinosaur record",
//                     {RecordMember("_key", &DinoData::_key), RecordMember("_isWater", &DinoData::_isWater)});
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/data/field_traits.h"

template <class R>
struct RecordField {
  const char* name;
  std::function<bool(const nlohmann::json&, R&, engine::FieldContext&, std::string&)> read;
};

template <class R, class M>
RecordField<R> RecordMember(const char* name, M R::*member) {
  return {name, [member](const nlohmann::json& j, R& r, engine::FieldContext& ctx, std::string& error) {
            return engine::FieldTraits<M>::Read(j, r.*member, ctx, error);
          }};
}

template <class R>
bool ReadRecord(const nlohmann::json& j, R& out, engine::FieldContext& ctx, std::string& error, const std::string& kind,
                std::initializer_list<RecordField<R>> fields) {
  if (!j.is_object()) return error = "expected a " + kind, false;
  R r;
  for (const auto& [key, value] : j.items()) {
    const RecordField<R>* field = nullptr;
    for (const RecordField<R>& f : fields)
      if (key == f.name) field = &f;
    if (!field) {
      std::string known;
      for (const RecordField<R>& f : fields) known += (known.empty() ? "" : ", ") + std::string(f.name);
      return error = key + ": unknown key (expected " + known + ")", false;
    }
    std::string inner;
    if (!field->read(value, r, ctx, inner)) return error = key + ": " + inner, false;
  }
  out = std::move(r);
  return true;
}
