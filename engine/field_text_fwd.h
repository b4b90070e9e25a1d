// Names the field-text writers without their definitions (field_text.h), so a header can
// declare the writer of its own type beside its conversion.
#pragma once

namespace velto {

class TextSink;

/// Writers by field type; a type without one goes through its JSON value (see fieldText).
template <class T, class = void>
struct FieldText;

}  // namespace velto
