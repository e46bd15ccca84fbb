/*
 * Sends each piece of a body to the base64 or quoted-printable codec chosen at construction, or
 * copies it through. Finish belongs after the last piece, when the codec can close its stream.
 */
#include "repair/TransferCodec.h"

namespace vorn {

void TTransferDecoder::Feed(std::string_view piece, std::string& out) {
    switch (FEncoding) {
    case TTransferEncoding::Base64:
        FBase64.Feed(piece, out);
        break;
    case TTransferEncoding::QuotedPrintable:
        FQuoted.Feed(piece, out);
        break;
    // Any other value lands here without an error, its bytes still encoded if the encoding is
    // unknown.
    default:
        out.append(piece);
        break;
    }
}

// Copied-through bodies hold nothing between calls, so out stays untouched for them.
void TTransferDecoder::Finish(std::string& out) {
    if (FEncoding == TTransferEncoding::Base64)
        FBase64.Finish(out);
    else if (FEncoding == TTransferEncoding::QuotedPrintable)
        FQuoted.Finish(out);
}

void TTransferEncoder::Feed(std::string_view data, std::string& out) {
    switch (FEncoding) {
    case TTransferEncoding::Base64:
        FBase64.Feed(data, out);
        break;
    case TTransferEncoding::QuotedPrintable:
        FQuoted.Feed(data, out);
        break;
    // Line ends stay as given here; lineEnd reaches only the two codecs.
    default:
        out.append(data);
        break;
    }
}

void TTransferEncoder::Finish(std::string& out) {
    if (FEncoding == TTransferEncoding::Base64)
        FBase64.Finish(out);
    else if (FEncoding == TTransferEncoding::QuotedPrintable)
        FQuoted.Finish(out);
}

} // namespace vorn
