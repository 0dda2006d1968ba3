// Stores a status set writes beside the device mode: held back until the set succeeds,
// written in order, and put back whole when one of them cannot be written.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "status/store_queue.h"
#include "storage/printer_paths.h"
#include "support/rules_test_support.h"

#include "windows.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::api {
namespace {

class StoreQueueTest : public zunt::test::RulesTest {
 protected:
    void SetUp() override {
        RulesTest::SetUp();
        ctx_ = OpenFull();
        ASSERT_NE(ctx_, nullptr);
        CreateDirectoryW(u"C:\\_zunt", nullptr);
        ini_ = CtxGetSettingsIniPath(ctx_.get());
    }
    std::u16string Read(const char16_t* key) const {
        char16_t text[64] = {};
        GetPrivateProfileStringW(u"ZUNT Sample", key, u"<none>", text, 64, ini_.c_str());
        return text;
    }
    ItemDescriptor Method() {
        ItemDescriptor* d = ItmFindDescriptor(ctx_.get(), ITM_zdmPrnMethod);
        EXPECT_NE(d, nullptr);
        return *d;
    }
    ContextPtr ctx_;
    std::u16string ini_;
};

TEST_F(StoreQueueTest, NothingIsWrittenUntilTheCommit) {
    ItmSetRawValue(ctx_.get(), ITM_zdmPrnMethod, 3);
    const std::u16string installed = Read(u"PrnMethod");  // what the installation stored
    ASSERT_NE(installed, u"3");
    {
        StoreQueue queue(ctx_.get());
        ASSERT_EQ(ApiQueueItemStore(ctx_.get(), Method(), nullptr, ini_.c_str()), 1);
        // The value when queued is the one stored, whatever the item holds later.
        ItmSetRawValue(ctx_.get(), ITM_zdmPrnMethod, 5);
        EXPECT_EQ(Read(u"PrnMethod"), installed);
        EXPECT_TRUE(queue.Commit(Printer()));
        EXPECT_EQ(Read(u"PrnMethod"), u"3");
        EXPECT_EQ(ItmGetRawValue(ctx_.get(), ITM_zdmPrnMethod), 5u);
    }
    // A queue that is never committed (a set that failed) writes nothing.
    {
        StoreQueue queue(ctx_.get());
        ApiQueueItemStore(ctx_.get(), Method(), u"PreviewPrint", ini_.c_str());
    }
    EXPECT_EQ(Read(u"PreviewPrint"), u"<none>");
    // Outside a set the store is written at once.
    ApiQueueItemStore(ctx_.get(), Method(), u"PreviewPrint", ini_.c_str());
    EXPECT_EQ(Read(u"PreviewPrint"), u"5");
}

TEST_F(StoreQueueTest, AFailedWritePutsBackWhatTheCommitWrote) {
    WritePrivateProfileStringW(u"ZUNT Sample", u"PrnMethod", u"1", ini_.c_str());
    ItmSetRawValue(ctx_.get(), ITM_zdmPrnMethod, 4);
    StoreQueue queue(ctx_.get());
    ApiQueueItemStore(ctx_.get(), Method(), nullptr, ini_.c_str());                 // replaces "1"
    ApiQueueItemStore(ctx_.get(), Method(), u"PreviewPrint", ini_.c_str());         // new key
    ApiQueueItemStore(ctx_.get(), Method(), nullptr, u"C:\\no such folder\\x.ini");  // cannot be written
    EXPECT_FALSE(queue.Commit(Printer()));
    EXPECT_EQ(Read(u"PrnMethod"), u"1");
    EXPECT_EQ(Read(u"PreviewPrint"), u"<none>");
}

}  // namespace
}  // namespace zunt::api
