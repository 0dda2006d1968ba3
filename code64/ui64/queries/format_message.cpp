// UiFormatMessage: the refusal text of the form check, in the buffer the spooler gives.
#include "queries/job_form.h"

#include "modules/resources.h"
#include "windows.h"

#include <array>
#include <string>

namespace {

constexpr WCHAR kFirstDirective = u'!';
constexpr WCHAR kLastDirective = u'x';
constexpr int kResourceChars = 256;

// Fills the caller's buffer up to `length` - 1 characters while counting the whole text, so output
// that is cut short still yields the size to ask for. With length 5 and "abcdefg", room_ is 4,
// "abcd" is written and Needed() gives 8. A null buffer or a length of 0 or less leaves room_ at
// 0, so nothing is stored and only the count grows.
class Writer {
public:
    Writer(WCHAR* buffer, std::int32_t length)
        : buffer_(buffer && length > 0 ? buffer : nullptr), room_(buffer_ ? length - 1 : 0) {}

    void Text(const WCHAR* text) {
        const std::size_t n = text ? std::char_traits<WCHAR>::length(text) : 0;
        needed_ += n;
        if (Full() || n == 0) return;
        const std::size_t copied = std::min<std::size_t>(n, static_cast<std::size_t>(room_ - position_));
        // lstrcpynW counts the terminator in its limit, hence copied + 1; the place for it exists
        // because room_ leaves out the buffer's last character.
        lstrcpynW(buffer_ + position_, text, static_cast<int>(copied + 1));
        position_ += static_cast<std::int32_t>(copied);
    }
    void Char(WCHAR c) {
        ++needed_;
        if (!Full()) buffer_[position_++] = c;
    }
    bool Full() const { return position_ >= room_; }
    // The terminator at the end of what was written (the buffer's last place at most).
    std::int32_t Finish() {
        if (buffer_) buffer_[position_] = 0;
        return position_;
    }
    DWORD Needed() const { return static_cast<DWORD>(needed_ + 1); }

private:
    WCHAR* buffer_;
    std::int32_t room_;
    std::int32_t position_ = 0;
    std::size_t needed_ = 0;
};

}  // namespace

std::int32_t UiFormatMessageV(HINSTANCE library, WCHAR* buffer, std::int32_t length, DWORD* needed,
                              const WCHAR* format, std::va_list args) {
    Writer out(buffer, length);
    for (const WCHAR* p = format; p && *p; ++p) {
        // Once the buffer is full, the rest matters only for the count, so the loop goes on just
        // when the caller asked for it.
        if (out.Full() && !needed) break;
        if (*p != u'%') {
            out.Char(*p);
            continue;
        }
        const WCHAR c = *++p;
        // A lone '%' at the end of the format is dropped; stepping further would pass the
        // terminator.
        if (c == 0) break;
        if (c < kFirstDirective || c > kLastDirective) {
            out.Char(c);
            continue;
        }
        switch (c) {
        case u'!': {
            std::array<WCHAR, kResourceChars> text{};
            // The id is taken from the arguments even without a library, so that later directives
            // still read their own argument. A failed load leaves the text empty.
            const UINT id = va_arg(args, UINT);
            if (library) LoadStringW(library, id, text.data(), kResourceChars);
            out.Text(text.data());
            break;
        }
        case u's': out.Text(va_arg(args, const WCHAR*)); break;
        case u'c': out.Char(static_cast<WCHAR>(va_arg(args, int))); break;
        case u'd':
        case u'u':
        case u'x':
        case u'X': {
            const char16_t* spec = c == u'd' ? u"%ld" : c == u'u' ? u"%lu" : c == u'x' ? u"%lx" : u"%lX";
            std::array<WCHAR, 16> number{};
            wsprintfW(number.data(), spec, va_arg(args, std::uint32_t));
            out.Text(number.data());
            break;
        }
        // "%%" comes here, as '%' lies between '!' and 'x', and gives one '%' without taking an
        // argument.
        default: out.Char(c); break;
        }
    }
    const std::int32_t written = out.Finish();
    if (needed) *needed = out.Needed();
    return written;
}

std::int32_t UiFormatMessage(HINSTANCE library, WCHAR* buffer, std::int32_t length, DWORD* needed,
                             const WCHAR* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::int32_t written = UiFormatMessageV(library, buffer, length, needed, format, args);
    va_end(args);
    return written;
}
