/*
 * Converts an AdmobId to and from its JSON object, and writes the same one-key text directly for
 * state hashes.
 */
#include "game/ads/AdmobId.h"

#include <nlohmann/json.hpp>

#include "engine/class_builder.h"

namespace velto {

Json FieldTraits<game::AdmobId>::to(const game::AdmobId& id) { return Json{{"ADMOB_REWARDED_AD_ID", id.ADMOB_REWARDED_AD_ID}}; }

game::AdmobId FieldTraits<game::AdmobId>::from(const Json& j) {
  if (!j.is_object()) throw std::invalid_argument("expected an object of ad-unit identifiers");
  game::AdmobId id;
  // A missing key leaves the identifier empty. The test is needed because operator[] on a const
  // Json must not meet an absent key.
  if (j.contains("ADMOB_REWARDED_AD_ID"))
    id.ADMOB_REWARDED_AD_ID = FieldTraits<std::string>::from(j["ADMOB_REWARDED_AD_ID"]);
  return id;
}

void FieldText<game::AdmobId>::write(const game::AdmobId& id, TextSink& out) {
  out.put("{\"ADMOB_REWARDED_AD_ID\":");
  field_text::string(id.ADMOB_REWARDED_AD_ID, out);
  out.put('}');
}

}  // namespace velto
