// The charset an HTML text names for itself in <meta charset=...> or in the content of
// <meta http-equiv="Content-Type">, found and rewritten, everything else byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The first charset a meta tag of html names, lower-cased; empty when none does.
std::string HtmlCharset(std::string_view html);

// html with the charset of every meta tag that names one set to name.
std::string WithHtmlCharset(std::string_view html, std::string_view name);

// The text of html as a reader sees it, to judge its charset by: without its tags, comments and
// the content of style and script elements (a tag between two words leaves a blank), entities
// as they stand. Markup is ASCII that no charset changes; a long head of it beside a few words
// outweighs their letters.
std::string HtmlText(std::string_view html);

} // namespace vorn
