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
  static Json to(const game::AdmobId& id);
  static game::AdmobId from(const Json& j);
};
template <>
struct FieldText<game::AdmobId> {  // the same text, written into state hashes
  static void write(const game::AdmobId& id, TextSink& out);
};

}  // namespace velto
