// A Content-Type field's charset parameter rewritten in place: the rest of the field, its folds
// and line end stay byte for byte. The window uses it when it saves a text it has recoded, the
// repair when it relabels a part.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// field is one whole header field as it stands in the message (name, colon, value, continuation
// lines, line end). When it is a Content-Type field (any letter case), its charset parameter
// (quoted or not, any case) is given the value name; a text/* type without one gets
// "; charset=NAME" before its line end. A field whose charset already is name (in any case), a
// Content-Type of another type without a charset, and every other field come back unchanged.
std::string WithCharset(std::string_view field, std::string_view name);

} // namespace vorn
