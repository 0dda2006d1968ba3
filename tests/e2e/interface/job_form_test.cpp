// DevQueryPrintEx on the sample printer, as the spooler asks it before a job goes to the
// port: the job's paper matched against the spooler's forms.
#include "interface_fixture.h"

#include <cstring>

namespace zunt::e2e {
namespace {

using DevQueryPrintExFn = BOOL(WINAPI*)(PDEVQUERYPRINT_INFO);
using JobForm = InterfaceTest;

struct Job {
    std::vector<BYTE> bytes = std::vector<BYTE>(kStoredSize + 64, 0xAB);  // guard bytes past the device mode
    DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
};

Job PublicJob(WORD size, DWORD fields) {
    Job job;
    std::memset(job.bytes.data(), 0, size);
    std::memcpy(job.dm()->dmDeviceName, kPrinter, sizeof kPrinter);
    job.dm()->dmSpecVersion = 0x401;
    job.dm()->dmSize = size;
    job.dm()->dmFields = fields;
    return job;
}

TEST_F(JobForm, JobsAreMatchedToTheSpoolersFormsAndAccepted) {
    auto query = Export<DevQueryPrintExFn>("DevQueryPrintEx");
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(query(nullptr));
    DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, printer_, nullptr, nullptr, 0, 0};
    EXPECT_TRUE(query(&info));  // no device mode: nothing to check

    struct Case {
        const char* what;
        WORD size;
        DWORD fields;
        short paper, width, length;
        short wantPaper, wantWidth, wantLength;
        const char16_t* wantName;  // null: no form taken, the device mode as it came
    };
    const Case cases[] = {
        {"custom size within 1 mm of A4", 220, DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 2104, 2966, 9, 2100, 2970, u"A4"},
        {"custom size of no form", 220, DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 1234, 2345, 0, 1234, 2345, nullptr},
        {"paper number of the form list", 220, DM_PAPERSIZE, 8, 0, 0, 8, 2970, 4200, u"A3"},
        {"paper number past the form list", 220, DM_PAPERSIZE, 500, 0, 0, 500, 0, 0, nullptr},
        {"a 156-byte device mode takes no name", 156, DM_PAPERSIZE, 9, 0, 0, 9, 2100, 2970, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job = PublicJob(c.size, c.fields);
        job.dm()->dmPaperSize = c.paper;
        job.dm()->dmPaperWidth = c.width;
        job.dm()->dmPaperLength = c.length;
        const std::vector<BYTE> before = job.bytes;
        info.pDevMode = job.dm();
        EXPECT_TRUE(query(&info));
        EXPECT_EQ(job.dm()->dmPaperSize, c.wantPaper);
        EXPECT_EQ(job.dm()->dmPaperWidth, c.wantWidth);
        EXPECT_EQ(job.dm()->dmPaperLength, c.wantLength);
        if (c.wantName) {
            EXPECT_TRUE(job.dm()->dmFields & DM_FORMNAME);
            EXPECT_EQ(std::u16string(job.dm()->dmFormName), c.wantName);
        } else if (c.wantPaper == c.paper && c.wantWidth == c.width) {
            EXPECT_EQ(job.bytes, before);  // not rewritten
        }
        // Nothing past the job's own device mode is touched.
        EXPECT_TRUE(std::equal(before.begin() + c.size, before.end(), job.bytes.begin() + c.size));
    }
}

}  // namespace
}  // namespace zunt::e2e
