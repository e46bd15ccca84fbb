// The text a header field carries where RFC 2047 lets text be: encoded words and raw 8-bit bytes
// in unstructured fields, in the display names and comments of address fields, and in the file
// names of Content-Type and Content-Disposition (encoded words in a quoted value, RFC 2231's
// "name*=" and its continuations, raw bytes). Each such text is a piece to judge; a field is
// written again only where one of its pieces changes, and only there: an address, a quoted
// string's place, Message-ID, Received and Date are never touched.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Charsets.h"

namespace vorn {

struct TFieldPiece {
    std::string Bytes;                  // decoded from its word or parameter, or raw
    std::string Label;                  // the charset its word or parameter names; "" raw
    std::optional<TCharsetId> Declared; // the label as the damage model knows it
    bool Raw = false;                   // 8-bit bytes written into the field as they are
    bool Utf8 = false;                  // raw and valid UTF-8 (which mail allows)
    std::size_t Begin = 0;              // raw bytes standing in the field as they are: where
    std::size_t End = 0;                // (End 0: not in one run)
    int Words = 0;                      // encoded words joined into it
    bool Name = false;                  // in a display name
};

class TFieldText {
public:
    // field: the whole field as it came (name, colon, value, folds, line end).
    explicit TFieldText(std::string_view field);
    ~TFieldText();
    TFieldText(TFieldText&&) noexcept;
    TFieldText& operator=(TFieldText&&) noexcept;

    const std::vector<TFieldPiece>& Pieces() const { return FPieces; }

    // The piece undone and written in the target charset; nothing when it cannot be.
    using TUndo = std::function<std::optional<std::string>(std::size_t piece)>;
    // The field again: every place holding a piece for which changes(piece) is true written anew
    // from all its pieces undone, as encoded words in target (B or Q as they came; B for raw
    // bytes), folded at 76 with the field's own line end; a file name in the form it came in
    // (raw bytes become RFC 2231's "name*="). Raw UTF-8 written again in UTF-8 stays raw, in
    // its place. Everything else byte for byte. Nothing when a piece cannot be undone.
    std::optional<std::string> Rewrite(const std::function<bool(std::size_t)>& changes,
                                       const TUndo& undo, TCharsetId target) const;

    struct TPlace;

private:
    std::string FField;
    std::vector<TFieldPiece> FPieces;
    std::vector<TPlace> FPlaces;
};

} // namespace vorn
