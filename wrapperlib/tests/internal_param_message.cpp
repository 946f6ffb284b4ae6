// The "setInternalParam" message between controller and processor.
#include "wrapperlib/src/Params/InternalParamMessage.h"
#include "wrapperlib/tests/TestSupport.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tessoly::WrapperLib;

namespace {

// Checks the binary form of the internal parameter message from both sides: what the writer
// produces must match a fixed byte layout and read back unchanged, and the reader must refuse
// messages that are foreign, empty or inconsistent. The layout is an 8 byte header, the id and
// then the payload size, both little endian, followed by the payload. A 4 byte float therefore
// makes 12 bytes, and id 0x80000003 starts with 03 00 00 80.
TEST(InternalParamMessageTest, FloatRoundTripAndLayout)
{
    Steinberg::IPtr<Steinberg::Vst::HostMessage> message(new Steinberg::Vst::HostMessage(), false);
    const float value = 0.25f;
    ASSERT_TRUE(WriteInternalParamMessage(0x80000003u, &value, 4, message));
    EXPECT_STREQ(message->getMessageID(), "tessolywrapperlibmsg");

    const void* raw = nullptr;
    Steinberg::uint32 length = 0;
    ASSERT_EQ(message->getAttributes()->getBinary("setInternalParam", raw, length), Steinberg::kResultOk);
    ASSERT_EQ(length, 12u);
    const uint8_t header[8] = {0x03, 0x00, 0x00, 0x80, 0x04, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(raw, header, 8), 0);

    uint32_t id = 0, size = 0;
    const void* data = nullptr;
    ASSERT_TRUE(ReadInternalParamMessage(message, id, data, size));
    EXPECT_EQ(id, 0x80000003u);
    EXPECT_EQ(size, 4u);
    float read = 0;
    std::memcpy(&read, data, 4);
    EXPECT_FLOAT_EQ(read, 0.25f);
}

TEST(InternalParamMessageTest, RefusesForeignAndIncoherentMessages)
{
    TestSupport::LogCapture log("message error\ninternal info\n");
    uint32_t id = 0, size = 0;
    const void* data = nullptr;

    Steinberg::IPtr<Steinberg::Vst::HostMessage> other(new Steinberg::Vst::HostMessage(), false);
    other->setMessageID("somethingelse");
    EXPECT_FALSE(ReadInternalParamMessage(other, id, data, size));
    EXPECT_TRUE(log.Contains("the msg id received is not correct"));

    // The right id alone is not enough: without the binary attribute the read fails with its own
    // log text.
    Steinberg::IPtr<Steinberg::Vst::HostMessage> bare(new Steinberg::Vst::HostMessage(), false);
    bare->setMessageID("tessolywrapperlibmsg");
    EXPECT_FALSE(ReadInternalParamMessage(bare, id, data, size));
    EXPECT_TRUE(log.Contains("maybe no attribute of this type"));

    // Each pair breaks the rule that length equals 8 plus the declared size: 12 bytes hold 4 of
    // payload, not 5; 7 cannot hold the header; 8 leave nothing for the declared 4.
    const struct {
        uint32_t mLength;
        uint32_t mDeclared;
    } broken[] = {{12, 5}, {7, 0}, {8, 4}};
    for (const auto& b : broken) {
        // Cleared on each pass so that the text found below comes from this case and not the
        // previous one.
        log.Clear();
        Steinberg::IPtr<Steinberg::Vst::HostMessage> m(new Steinberg::Vst::HostMessage(), false);
        m->setMessageID("tessolywrapperlibmsg");
        uint8_t bytes[16] = {1, 0, 0, 0x80};
        std::memcpy(bytes + 4, &b.mDeclared, 4);
        m->getAttributes()->setBinary("setInternalParam", bytes, b.mLength);
        EXPECT_FALSE(ReadInternalParamMessage(m, id, data, size)) << b.mLength;
        EXPECT_TRUE(log.Contains("incoherent data sizes")) << b.mLength;
    }
}

} // namespace
