/*
 * Checks the protection flags, the password hash, the events they send, the visit of the options
 * classes, and the copying of product texts. The options send an event only when a setter changes
 * something, so each test subscribes a log and compares the ids it received.
 */
#include "foundation/EventReceiver.h"
#include "model/ProductInfo.h"
#include "model/ProtectionEvents.h"
#include "model/ProtectionOptions.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using namespace Spreadsheet::Protection;

namespace {

class ProtectionEventLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    std::vector<EventService::EventId> ids;
};

TEST(ProtectionTest, NewOptions)
{
    EXPECT_EQ(Options().Flags(), 0x03u);
    OptionsDatasheet sheet;
    EXPECT_EQ(sheet.Flags(), 0x0Bu);
    EXPECT_EQ(sheet.PasswordHash(), 0);
    ProtectionEventLog log;
    log.Subscribe(&sheet);
    // These bits are exactly the ones a new sheet starts with, so nothing changes and no event
    // follows.
    sheet.SetFlag(0x0B, true);
    EXPECT_TRUE(log.ids.empty());
}

TEST(ProtectionTest, SetFlagChangesAllBitsWhenStateDiffers)
{
    OptionsDatasheet options;
    ProtectionEventLog log;
    log.Subscribe(&options);
    options.SetFlag(UserInterfaceOnly, true);
    // Clearing removes both bits of the pair: 0x1B becomes 0x0B, and this is the second of the
    // three expected events.
    options.SetFlag(0x30, false); // 0x10 is set, so the pair counts as on
    EXPECT_EQ(options.Flags(), 0x0Bu);
    options.SetFlag(Sorting | Filtering, true);
    EXPECT_EQ(options.Flags(), 0x0Bu | Sorting | Filtering);
    // Sorting is already on from the call before, so the log stays at three entries.
    options.SetFlag(Sorting, true);
    EXPECT_EQ(log.ids, std::vector<EventService::EventId>(3, EventTypes::Protection_Changed));
}

TEST(ProtectionTest, PasswordAndVisit)
{
    OptionsDatasheet options;
    ProtectionEventLog log;
    log.Subscribe(&options);
    options.SetPasswordHash(0xCC3D);
    // The same hash again is no change, so the log holds a single password event.
    options.SetPasswordHash(0xCC3D);
    EXPECT_EQ(log.ids, std::vector<EventService::EventId>{EventTypes::Protection_PasswordChanged});
    options.SetAlgorithmName(u"SHA-512");
    EXPECT_EQ(options.AlgorithmName(), u"SHA-512");

    struct Seen : Visitors::Protection::Options {
        int sheet = 0, plain = 0;
        void Visit(const OptionsDatasheet&) override { ++sheet; }
        void Visit(const Protection::Options&) override { ++plain; }
    } seen;
    // The sheet options are visited as their own class alone, without a visit for the base, so
    // each counter ends at 1.
    static_cast<const Protection::Options&>(options).Accept(seen);
    static_cast<const Protection::Options&>(Protection::Options()).Accept(seen);
    EXPECT_EQ(seen.sheet, 1);
    EXPECT_EQ(seen.plain, 1);
}

TEST(ProtectionTest, ProductInfoCopiesAllTexts)
{
    ProductInfo info;
    info.company = u"C";
    info.copyright = u"R";
    info.further = u"F";
    info.product = u"P";
    info.version = u"1.0";
    ProductInfo copy;
    copy = info;
    EXPECT_EQ(copy.company + copy.copyright + copy.further + copy.product + copy.version, u"CRFP1.0");
}

} // namespace
