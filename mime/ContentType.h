// Content-Type and its kin: a field's type and parameters read as mail readers read them, and its
// charset parameter rewritten in place, the rest of the field, its folds and line end byte for
// byte. The window uses WithCharset when it saves a text it has recoded, the repair when it
// relabels a part.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// field is one whole header field as it stands in the message (name, colon, value, continuation
// lines, line end). When it is a Content-Type field (any letter case), its charset parameter
// (quoted or not, any case) is given the value name; a text/* type without one gets
// "; charset=NAME" before its line end. A field whose charset already is name (in any case), a
// Content-Type of another type without a charset, and every other field come back unchanged.
std::string WithCharset(std::string_view field, std::string_view name);

// The same for Content-Transfer-Encoding: its value (a token) becomes name, its comments and
// line end kept; any other field unchanged.
std::string WithTransferEncoding(std::string_view field, std::string_view name);

// One parameter of a structured field ("; name=value").
struct TMimeParameter {
    std::string Name;  // ASCII-lower-cased as written, RFC 2231 marks kept ("filename*0*")
    std::string Value; // quotes and backslash escapes removed
    bool Quoted = false;
    std::size_t NameBegin = 0;  // where the name is written in the text parsed
    std::size_t ValueBegin = 0; // where the value is written in the text parsed, quotes included
    std::size_t ValueEnd = 0;
};

// A Content-Type (or Content-Disposition) value: "type/subtype; a=b; c=\"d\"", comments in
// parentheses, blanks and folds anywhere between tokens. Type is lower-cased ("text/plain");
// empty when the value names none or is malformed (readers then take text/plain).
struct TFieldValue {
    std::string Type;
    std::vector<TMimeParameter> Parameters;
};
TFieldValue ParseFieldValue(std::string_view value);

// A parameter's value by name, as RFC 2231 readers join it: "name", else "name*" (its
// charset'language' prefix dropped and %XX decoded) or "name*0", "name*1"... in order. Bytes, in
// the charset the parameter names (Charset receives it, lower-cased, when given).
std::optional<std::string> ParameterValue(const std::vector<TMimeParameter>& parameters,
                                          std::string_view name, std::string* charset = nullptr);

// The first field called name (any letter case) in a header block, its value unfolded (each line
// end before a continuation line dropped) and without its own line end; nothing when none.
std::optional<std::string> FindFieldValue(std::string_view headers, std::string_view name);

// Where each header field of a block starts and where its value does, as SplitMessage marks them.
struct TFieldRange {
    std::size_t Begin;      // the field's first byte
    std::size_t ValueBegin; // after the colon
    std::size_t End;        // after its last line end
};
// Every field of a header block (lines that are neither fields nor their continuations, and the
// empty line ending the block, belong to none).
std::vector<TFieldRange> HeaderFields(std::string_view headers);

// An ASCII-case-insensitive comparison.
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace vorn
