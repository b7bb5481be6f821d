// Fuzzes the preview service's reading of outside input: the form body
// decoding and the page built from it. Properties, checked on every input:
//  - decoding never grows the value, and gives what a plain decoder gives;
//  - decoding reads and writes only inside the value's own buffer (the
//    value is copied to a buffer of exactly its size, so that AddressSanitizer
//    sees any step outside it);
//  - the page is the head, the decoded value with its tokens expanded, and
//    the tail, and nothing else.
#include "formbody.h"
#include "previewpage.h"
#include "tokens.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The form value decoding, written the plain way into a new string.
std::string referenceDecode(const char *text, size_t length)
{
    std::string decoded;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && i + 2 < length && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            c = char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        }
        if (c == '\n' && !decoded.empty() && decoded.back() == '\r')
            decoded.pop_back();
        decoded.push_back(c);
    }
    return decoded;
}

void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);

    auto exact = std::make_unique<char[]>(size ? size : 1);
    std::memcpy(exact.get(), text, size);
    const qsizetype decoded = quendly::decodeFormValueInPlace(exact.get(), qsizetype(size));
    require(decoded >= 0 && size_t(decoded) <= size, "decoding never grows the value");
    const std::string reference = referenceDecode(text, size);
    require(reference.size() == size_t(decoded) && std::memcmp(reference.data(), exact.get(), reference.size()) == 0,
            "decoding matches the plain decoder");

    const QByteArray body(text, qsizetype(size));
    const auto field = quendly::formField(body, "preview");
    const std::optional<QByteArray> page = quendly::previewPageOfFormBody(body);
    require(page.has_value() == field.has_value(), "a page exactly when the body has a preview field");
    if (!page)
        return 0;
    require(field->first >= 0 && field->second >= 0 && field->first + field->second <= body.size(),
            "the field lies inside the body");
    const std::string value = referenceDecode(body.constData() + field->first, size_t(field->second));
    QByteArray expanded(value.data(), qsizetype(value.size()));
    quendly::storeCodeFromPreviewInPlace(expanded);
    require(*page == quendly::previewPageHead() + expanded + quendly::previewPageTail(),
            "the page is head, expanded value and tail");
    return 0;
}
