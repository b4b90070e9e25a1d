// Ad-unit identifiers of one ad network account.
#pragma once
#include <string>

#include "engine/registry.h"

namespace velto::game {

struct AdmobId {
  std::string ADMOB_REWARDED_AD_ID;  ///< the rewarded-video ad unit
};

}  // namespace velto::game

namespace velto {

/// Inspector / automation form: {"ADMOB_REWARDED_AD_ID": "..."}.
template <>
struct FieldTraits<game::AdmobId> {
  static Json to(const game::AdmobId& id) { return Json{{"ADMOB_REWARDED_AD_ID", id.ADMOB_REWARDED_AD_ID}}; }
  static game::AdmobId from(const Json& j) {
    if (!j.is_object()) throw std::invalid_argument("expected an object of ad-unit identifiers");
    game::AdmobId id;
    if (j.contains("ADMOB_REWARDED_AD_ID"))
      id.ADMOB_REWARDED_AD_ID = FieldTraits<std::string>::from(j["ADMOB_REWARDED_AD_ID"]);
    return id;
  }
};
template <>
struct FieldText<game::AdmobId> {  // the same text, written into state hashes
  static void write(const game::AdmobId& id, TextSink& out) {
    out.put("{\"ADMOB_REWARDED_AD_ID\":");
    field_text::string(id.ADMOB_REWARDED_AD_ID, out);
    out.put('}');
  }
};

}  // namespace velto
