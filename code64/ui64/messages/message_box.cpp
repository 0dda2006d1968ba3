/*
 * Puts up the driver's message boxes. The short forms fill a MessageDescriptor and end in
 * MsgShowDescriptor, which joins prefix, resource text with its inserts, and suffix, and returns
 * the button pressed. Length limits are worked out from the parts beforehand, and the finished
 * text is cut to them.
 */
#include "messages/message_box.h"

#include "language/message_format.h"
#include "language/resource_strings.h"
#include "printer/printer_info.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kCaptionChars = 261;
constexpr std::int32_t kFormatChars = 1024;
constexpr std::size_t kBaseBytes = 2048;
constexpr std::size_t kBytesPerNumber = 32;
constexpr std::uint16_t kMaxNumbers = 8;
constexpr std::u16string_view kEmptyLine = u"\r\n\r\n";

std::size_t Length(const WCHAR* text) { return text ? std::u16string_view(text).size() : 0; }

// Used by the short forms only; MsgShowDescriptor takes its owner as given, null included.
HWND OwnerOr(HWND window) { return window ? window : GetActiveWindow(); }

}  // namespace

int MsgShowDescriptor(DriverContext* ctx, const MessageDescriptor* d, HWND owner) {
    if (!d) return 0;
    // An insert needs a known kind, and numbers need a count; otherwise no box appears and the
    // answer is 0.
    if (d->insert && (d->insertKind == kMsgInsertNone || d->insertKind > kMsgInsertNumbers ||
                      (d->insertKind == kMsgInsertNumbers && d->numberCount == 0)))
        return 0;
    try {
        // The text's room, as the parts ask for it.
        std::size_t bytes = kBaseBytes;
        if (d->prefix) bytes += Length(d->prefix) * 2 + 2;
        if (d->insert && d->insertKind == kMsgInsertString)
            bytes += Length(static_cast<const WCHAR*>(d->insert)) * 2 + 2;
        if (d->insert && d->insertKind == kMsgInsertNumbers) bytes += kBytesPerNumber * d->numberCount;
        if (d->suffix) bytes += Length(d->suffix) * 2 + 2;
        // Bytes to characters, less one for the terminating zero: 2048 bytes allow 1023
        // characters, and a prefix of 10 adds 22 bytes, making 1034.
        const std::size_t limit = bytes / 2 - 1;

        std::array<WCHAR, kCaptionChars> caption{};
        if (d->captionId != 0) {
            ResLoadString(ctx, d->captionId, caption.data(), kCaptionChars, 1);
        } else if (const WCHAR* printer = ctx ? CtxGetPrinterName(ctx) : nullptr) {
            // At most 260 characters are copied into the zeroed buffer, so the caption stays
            // terminated. With neither an id nor a printer name it stays empty.
            const std::size_t n = std::min<std::size_t>(Length(printer), kCaptionChars - 1);
            std::copy_n(printer, n, caption.begin());
        }
        std::u16string text;
        if (d->prefix) text.append(d->prefix).append(kEmptyLine);
        std::vector<WCHAR> format(kFormatChars, 0);
        ResLoadString(ctx, d->messageId, format.data(), kFormatChars, 1);
        const std::u16string_view message(format.data());
        if (!d->insert) {
            text.append(message);
        } else if (d->insertKind == kMsgInsertString) {
            const std::u16string_view inserts[] = {static_cast<const WCHAR*>(d->insert)};
            text.append(ResFormatWithStrings(message, inserts, limit));
        } else {
            const auto* numbers = static_cast<const std::uint16_t*>(d->insert);
            // A count above eight falls back to the first number alone, not to the first eight.
            const std::uint16_t n = d->numberCount <= kMaxNumbers ? d->numberCount : 1;
            std::vector<std::int32_t> values(numbers, numbers + n);
            text.append(ResFormatWithNumbers(message, values, limit));
        }
        if (d->suffix) text.append(kEmptyLine).append(d->suffix).append(kEmptyLine);
        if (text.size() > limit) text.resize(limit);
        return MessageBoxW(owner, text.c_str(), caption.data(), static_cast<UINT>(d->buttons) | d->icon);
    } catch (const std::bad_alloc&) {
        // Out of memory answers 0, like a refused descriptor, so callers can tell 0 from any
        // button.
        return 0;
    }
}

int MsgShow(DriverContext* ctx, HWND window, std::uint16_t messageId, std::uint16_t icon, std::uint16_t buttons) {
    const MessageDescriptor d{messageId, 0, icon, buttons, nullptr, kMsgInsertNone, 0, nullptr, nullptr};
    return MsgShowDescriptor(ctx, &d, OwnerOr(window));
}

int MsgShowMessage(DriverContext* ctx, HWND window, std::uint16_t messageId, std::uint16_t buttons) {
    return MsgShow(ctx, window, messageId, MB_ICONWARNING, buttons);
}

int MsgWarning(DriverContext* ctx, HWND window, std::uint16_t messageId) {
    return MsgShowMessage(ctx, window, messageId, MB_OK);
}

int MsgWarningOkCancel(DriverContext* ctx, HWND window, std::uint16_t messageId) {
    return MsgShowMessage(ctx, window, messageId, MB_OKCANCEL);
}

std::int32_t MsgWarningWithTextBox(DriverContext* ctx, HWND window, std::uint16_t messageId, const WCHAR* text) {
    // A null text becomes an empty one, because a null insert would skip the formatting and show
    // the message's placeholder as it stands.
    const MessageDescriptor d{messageId,        0, MB_ICONWARNING,    MB_OK,  nullptr,
                              kMsgInsertString, 0, text ? text : u"", nullptr};
    return MsgShowDescriptor(ctx, &d, OwnerOr(window));
}
