/*
 * Passes lock, unlock and display requests on to a catalog entry that is looked up by key on each
 * call, so no entry pointer is kept. Unlocking is the one operation that also writes to the data
 * manager. The reader at the end builds such a feature from a JSON object of a step table.
 */
#include "progression/locked_dino.h"

#include "game/data_manager.h"
#include "progression/dino_datas.h"

DinoData* LockedDino::Entry() const {
  DinoDatas* catalog = DinoDatas::Instance();
  return catalog ? catalog->GetDinoData(_key) : nullptr;
}

void LockedDino::Lock() {
  if (DinoData* d = Entry()) d->IsUnlocked(false);
}

void LockedDino::Unlock() {
  DinoData* d = Entry();
  // Leaving here also keeps a key without a catalog entry out of the stored list.
  if (!d) return;
  d->IsUnlocked(true);
  if (DataManager* dm = QVBehaviour::dataManager()) dm->AddUnlock(_key);
}

void LockedDino::Display() {
  if (DinoData* d = Entry()) d->IsUnlockableOnMenu(true);
}

void LockedDino::Hide() {
  if (DinoData* d = Entry()) d->IsUnlockableOnMenu(false);
}

std::string LockedDino::GetSprite() const {
  const DinoData* d = Entry();
  return d ? d->Sprite() : std::string();
}

bool LockedDino::IsUnlocked() const {
  const DinoData* d = Entry();
  return d && d->IsUnlocked();
}

namespace engine {

bool FieldTraits<std::shared_ptr<LockedFeature>>::Read(const nlohmann::json& j, std::shared_ptr<LockedFeature>& out,
                                                       FieldContext& ctx, std::string& error) {
  if (!j.is_object() || !j.contains("type")) return error = "expected a " + Kind(), false;
  const nlohmann::json& type = j["type"];
  if (type != "LockedDino") return error = "type: unknown feature " + type.dump() + " (expected \"LockedDino\")", false;
  int32_t key = 0;
  // A missing _key is accepted and gives key 0, while a misspelt member name fails the read.
  for (const auto& [k, value] : j.items()) {
    if (k == "type") continue;
    if (k != "_key") return error = k + ": unknown key (expected type, _key)", false;
    std::string inner;
    if (!FieldTraits<int32_t>::Read(value, key, ctx, inner)) return error = "_key: " + inner, false;
  }
  out = std::make_shared<LockedDino>(key);
  return true;
}

}  // namespace engine
