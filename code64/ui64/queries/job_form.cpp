/*
 * Resolves the paper a print job asks for to one of the spooler's forms and runs the acceptance
 * check on it. UiCheckJobForm starts with UiFindJobForm, which lists the forms through
 * UiEnumForms, picks one by size, number or name and copies it into a JobFormRecord. On a match it
 * also rewrites the paper fields of the job's own device mode, and that change outlasts the check.
 * The record then goes to the description's paper list or to the lookup by form name. Both checks
 * answer 1.
 */
#include "queries/job_form.h"

#include "core/sys_memory.h"
#include "description/image.h"
#include "description/option_nodes.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr LONG kSizeTolerance = 1000;  // one millimetre in the forms' 1/1000 mm
constexpr short kBinManual = 4;        // DMBIN_MANUAL
constexpr short kBinEnvelopeManual = 6;  // DMBIN_ENVMANUAL

// Whether the field of `bytes` at `offset` lies wholly within the device mode's dmSize
// (a device mode of an older layout ends early; nothing past it is the job's).
bool Within(const DEVMODEW* dm, std::size_t offset, std::size_t bytes) {
    return offset + bytes <= dm->dmSize;
}
// For example, dmFields ends at byte 76 and dmFormName at byte 166, so a device mode with a dmSize
// of 100 has the first and lacks the second.
#define ZUNT_DM_HAS(dm, field) Within(dm, offsetof(DEVMODEW, field), sizeof(DEVMODEW::field))

DWORD Fields(const DEVMODEW* dm) { return ZUNT_DM_HAS(dm, dmFields) ? dm->dmFields : 0; }

// The name is copied, cut to 63 characters, because form.pName points into the list that
// UiFindJobForm frees on return. info.pName then points into the record itself, so a copy of the
// record would still point at the old one.
void CopyForm(const FORM_INFO_1W& form, JobFormRecord* out) {
    out->info = form;
    out->name.fill(0);
    if (form.pName) {
        const std::size_t n = std::char_traits<WCHAR>::length(form.pName);
        std::copy_n(form.pName, std::min(n, out->name.size() - 1), out->name.begin());
    }
    out->info.pName = out->name.data();
}

bool SameName(const FORM_INFO_1W& form, const WCHAR* name, std::size_t capacity) {
    if (!form.pName) return false;
    const std::size_t n = std::char_traits<WCHAR>::length(form.pName);
    if (n >= capacity) return false;  // the device mode's name always ends within its field
    // Comparing n + 1 characters takes in the terminator, so "A4" does not match "A4 Small"; n
    // below the capacity keeps the read inside the field.
    return std::char_traits<WCHAR>::compare(form.pName, name, n + 1) == 0;
}

// The job takes the matched form: its size, its number and its name, each field only
// where the job's device mode has it.
void TakeForm(DEVMODEW* dm, const FORM_INFO_1W& form, DWORD position) {
    // Forms are in 1/1000 mm and the device mode in 1/10 mm: 210000 becomes 2100. `position`
    // counts from 0 and dmPaperSize from 1.
    if (ZUNT_DM_HAS(dm, dmPaperWidth)) dm->dmPaperWidth = static_cast<short>(form.Size.cx / 100);
    if (ZUNT_DM_HAS(dm, dmPaperLength)) dm->dmPaperLength = static_cast<short>(form.Size.cy / 100);
    if (ZUNT_DM_HAS(dm, dmPaperSize)) dm->dmPaperSize = static_cast<short>(position + 1);
    if (!ZUNT_DM_HAS(dm, dmFormName)) return;
    if (ZUNT_DM_HAS(dm, dmFields)) dm->dmFields |= DM_FORMNAME;
    std::fill(std::begin(dm->dmFormName), std::end(dm->dmFormName), WCHAR{0});
    if (form.pName) {
        const std::size_t n = std::char_traits<WCHAR>::length(form.pName);
        std::copy_n(form.pName, std::min<std::size_t>(n, CCHFORMNAME - 1), dm->dmFormName);
    }
}

}  // namespace

FORM_INFO_1W* UiEnumForms(HANDLE hPrinter, DWORD* count) {
    *count = 0;
    DWORD needed = 0;
    DWORD returned = 0;
    // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER; a success means there is
    // nothing to list and also ends in null.
    if (EnumFormsW(hPrinter, 1, nullptr, 0, &needed, &returned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        needed == 0)
        return nullptr;
    SysMemoryPtr<FORM_INFO_1W> forms(static_cast<FORM_INFO_1W*>(SysAllocZeroed(needed)));
    if (!forms || !EnumFormsW(hPrinter, 1, reinterpret_cast<LPBYTE>(forms.get()), needed, &needed, &returned))
        return nullptr;
    *count = returned;
    return forms.release();
}

// A job with a usable width and length is settled by them alone: a size that matches no form is
// custom, and its number and name are not tried.
std::int32_t UiFindJobForm(HANDLE hPrinter, DEVMODEW* dm, JobFormRecord* out) {
    DWORD count = 0;
    const SysMemoryPtr<FORM_INFO_1W> forms(UiEnumForms(hPrinter, &count));
    if (!forms || count == 0) return kJobFormNone;
    const DWORD fields = Fields(dm);
    std::int64_t match = -1;
    if ((fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH) && ZUNT_DM_HAS(dm, dmPaperWidth) &&
        dm->dmPaperLength > 0 && dm->dmPaperWidth > 0) {
        const LONG width = LONG{dm->dmPaperWidth} * 100;
        const LONG length = LONG{dm->dmPaperLength} * 100;
        // The first form within one millimetre both ways wins, not the nearest. A dmPaperWidth of
        // 2100 becomes 210000 and accepts 209000 to 211000.
        for (DWORD i = 0; i < count && match < 0; ++i)
            if (std::labs(forms.get()[i].Size.cx - width) <= kSizeTolerance &&
                std::labs(forms.get()[i].Size.cy - length) <= kSizeTolerance)
                match = i;
        if (match < 0) {
            *out = JobFormRecord{};
            out->info.Flags = FORM_USER;
            out->info.Size = {width, length};
            out->info.ImageableArea = {0, 0, width, length};
            out->info.pName = out->name.data();
            return kJobFormCustom;
        }
    } else if ((fields & DM_PAPERSIZE) && ZUNT_DM_HAS(dm, dmPaperSize) && dm->dmPaperSize >= 1 &&
               static_cast<DWORD>(dm->dmPaperSize) <= count) {
        // The number is a position in the spooler's list counted from 1, so 9 picks index 8.
        match = dm->dmPaperSize - 1;
    } else if ((fields & DM_FORMNAME) && ZUNT_DM_HAS(dm, dmFormName)) {
        for (DWORD i = 0; i < count && match < 0; ++i)
            if (SameName(forms.get()[i], dm->dmFormName, CCHFORMNAME)) match = i;
    }
    if (match < 0) return kJobFormNone;
    const FORM_INFO_1W& form = forms.get()[match];
    CopyForm(form, out);
    TakeForm(dm, form, static_cast<DWORD>(match));
    return kJobFormFound;
}

const void* UiFindFormPaper(const WCHAR*, DriverContext*) { return nullptr; }

std::int32_t UiMatchDescriptionPaper(const JobFormRecord* form, std::int32_t, std::int32_t, DriverContext* ctx) {
    // UiFindFormPaper answers null, so a form that is not FORM_BUILTIN leaves with 1 here, and so
    // does a custom size, whose flags are FORM_USER. Only built-in forms are compared with the
    // papers below.
    if (!UiFindFormPaper(form->name.data(), ctx) && form->info.Flags != FORM_BUILTIN) return 1;
    const OptionNode* node = DescFindOptionNode(ITM_dmPaperSize, ctx);
    // The option must be a page pick before its values may be walked as PageEntry links.
    if (!node || DescGetOptionType(ITM_dmPaperSize, ctx) != static_cast<std::int16_t>(kOptionPickPage) ||
        DescGetOptionValueCount(ITM_dmPaperSize, ctx) < 1 || !DescGetOptionValues(ITM_dmPaperSize, ctx))
        return 0;
    bool larger = false;
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (const PageEntry* e = DescLink<PageEntry>(node->values); e; e = DescLink<PageEntry>(e->next)) {
        // For a form of 210000 x 297000, an entry of 2100 x 2970 gives differences of 0 and
        // answers 1 at once; 2970 x 4200 gives 87000 and 123000 and counts as larger.
        const std::int64_t dx = std::int64_t{e->sizeW} * 100 - form->info.Size.cx;
        const std::int64_t dy = std::int64_t{e->sizeL} * 100 - form->info.Size.cy;
        if (std::llabs(dx) <= 1 && std::llabs(dy) <= 1) return 1;
        if (dx >= 0 && dy >= 0 && dx + dy < smallest) {
            smallest = dx + dy;
            larger = true;
        }
    }
    return larger ? 1 : 0;
}

std::int32_t UiCheckJobForm(DEVQUERYPRINT_INFO* info, const DEVMODEW* merged, DriverContext* ctx) {
    JobFormRecord form;
    const std::int32_t found = UiFindJobForm(info->hPrinter, info->pDevMode, &form);
    // No outcome of either question names a refusal (message id 0): the answers are
    // asked for what they do and the job is accepted.
    if (found == kJobFormCustom) {
        UiMatchDescriptionPaper(&form, 0, 0, ctx);
    } else if (found == kJobFormFound) {
        const bool manual = (merged->dmFields & DM_DEFAULTSOURCE) &&
                            (merged->dmDefaultSource == kBinManual || merged->dmDefaultSource == kBinEnvelopeManual);
        if (manual)
            UiMatchDescriptionPaper(&form, 0, 0, ctx);
        else
            UiFindFormPaper(form.name.data(), ctx);
    }
    constexpr std::uint32_t refusal = 0;
    if (refusal == 0) return 1;
    UiFormatMessage(ResGetResourceModule(ctx), info->pszErrorStr, static_cast<std::int32_t>(info->cchErrorStr),
                    &info->cchNeeded, u"%!", refusal);
    return 0;
}

std::int32_t UiCheckJobOther(DEVQUERYPRINT_INFO*, const DEVMODEW*, DriverContext*) { return 1; }
