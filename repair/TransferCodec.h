// A body's transfer encoding taken off and put on again, as streams: one decoder and one encoder
// for every encoding a text part can come in, fed in pieces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codec/Base64.h"
#include "codec/LineEnd.h"
#include "codec/QuotedPrintable.h"
#include "mime/MimeWalk.h"

namespace vorn {

// 7bit, 8bit and binary pass as they are; quoted-printable and base64 as mail readers decode
// them. Unknown encodings are not decoded (callers leave such parts alone).
class TTransferDecoder {
public:
    explicit TTransferDecoder(TTransferEncoding encoding) : FEncoding(encoding) {}
    void Feed(std::string_view piece, std::string& out);
    void Finish(std::string& out);

private:
    TTransferEncoding FEncoding;
    TBase64BodyDecoder FBase64;
    TQuotedPrintableBodyDecoder FQuoted;
};

// The same encodings put on: quoted-printable and base64 in lines of at most 76 with lineEnd;
// the rest as it is.
class TTransferEncoder {
public:
    TTransferEncoder(TTransferEncoding encoding, TLineEnd lineEnd)
        : FEncoding(encoding), FBase64(lineEnd), FQuoted(lineEnd) {}
    void Feed(std::string_view data, std::string& out);
    void Finish(std::string& out);

private:
    TTransferEncoding FEncoding;
    TBase64BodyEncoder FBase64;
    TQuotedPrintableBodyEncoder FQuoted;
};

} // namespace vorn
